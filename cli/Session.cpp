#include "cli/Session.h"

#include "cli/Output.h"
#include "link/ProgrammerList.h"
#include "link/QuitSignals.h"
#include "resources/FpgaImageSource.h"

TCliSession::TCliSession() {
    programmer_.SetFailureSink(this);
    programmer_.SetQuitEndsCommands(true);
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

namespace {

int OpenFailureExitCode(TOpenStatus status) {
    switch (status) {
    case TOpenStatus::ConfigurationFailed:
        return kExitImage;
    case TOpenStatus::ResetFailed:
        return kExitFailed;
    case TOpenStatus::Opened:
    case TOpenStatus::NoLibrary:
    case TOpenStatus::SeveralProgrammers:
    case TOpenStatus::NotFound:
        break;
    }
    return kExitNoProgrammer;
}

} // namespace

int TCliSession::Open(const TCliOptions& options) {
    const TFpgaImageChoice choice = ChooseFpgaImage({options.fpgaImage, {"/usr/share"}});
    if (!choice.image) {
        message_ = choice.error;
        return kExitImage;
    }
    imageCrc32_ = choice.image->crc32;
    imageSource_ = choice.image->source;
    const TOpenStatus status =
        programmer_.Open(choice.image->bytes, options.serial.value_or(kAnySerial));
    if (status == TOpenStatus::Opened && programmer_.IsOpen() && !QuitSignalCame())
        return kExitOk;
    // A programmer brought up as a quit came gets the shutdown; one that did not come up,
    // nothing.
    if (status == TOpenStatus::Opened)
        ShutDown();
    programmer_.Close();
    if (QuitSignalCame()) {
        message_ = std::string("interrupted by ") + QuitSignalThatCame();
        return kExitFailed;
    }
    message_ = OpenFailureMessage(status == TOpenStatus::Opened ? TOpenStatus::NotFound : status);
    return OpenFailureExitCode(status);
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
