#include "cli/Session.h"

#include "cli/Output.h"
#include "link/ProgrammerList.h"
#include "resources/FpgaImageSource.h"

TCliSession::TCliSession() {
    programmer_.SetFailureSink(this);
}

TCliSession::~TCliSession() {
    ShutDown();
}

std::string OpenFailureMessage(TOpenStatus status) {
    switch (status) {
    case TOpenStatus::Opened:
        break;
    case TOpenStatus::NoLibrary:
        return "Cannot load ftd2xx.dll library";
    case TOpenStatus::SeveralProgrammers:
        return "Connect only one ZORVA programmer!";
    case TOpenStatus::NotFound:
        return "OpenDevice: Open failed";
    case TOpenStatus::ConfigurationFailed:
        return "OpenDevice: ZORVA configuration failed";
    case TOpenStatus::ResetFailed:
        return "OpenDevice: ZORVA communication error";
    }
    return {};
}

int TCliSession::Open(const TCliOptions& options) {
    const TFpgaImageChoice choice = ChooseFpgaImage({options.fpgaImage, {"/usr/share"}});
    if (!choice.image) {
        message_ = choice.error;
        return kExitUsage;
    }
    imageCrc32_ = choice.image->crc32;
    imageSource_ = choice.image->source;
    const TOpenStatus status =
        programmer_.Open(choice.image->bytes, options.serial.value_or(kAnySerial));
    if (status == TOpenStatus::Opened && programmer_.IsOpen())
        return kExitOk;
    message_ = status == TOpenStatus::Opened ? OpenFailureMessage(TOpenStatus::NotFound)
                                             : OpenFailureMessage(status);
    programmer_.Close();
    return kExitNoProgrammer;
}

int TCliSession::OpenOrTell(const TCliOptions& options) {
    const int code = Open(options);
    if (code != kExitOk)
        Tell(message_);
    return code;
}

void TCliSession::ShutDown() {
    if (programmer_.IsOpen() && !programmer_.Failure())
        ShutDownBench(programmer_, settings_);
    // Nothing more goes to this programmer; the handle is not needed after the reset word.
    programmer_.Close();
    led_ = 0;
}

std::string TCliSession::SerialText() const {
    return ::SerialText(programmer_.Serial());
}

void TCliSession::LinkFailed(TLinkFailure failure) {
    if (failure == TLinkFailure::NotOpen) {
        // After a lost link the first message is the one that explains.
        if (!linkLost_)
            message_ = "Programmer not opened (configured)!";
        return;
    }
    // Close first, as the window does: nothing more may go out on this handle.
    linkLost_ = true;
    programmer_.Close();
    message_ = "Communication error!";
}
