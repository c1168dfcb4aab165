#include "cli/CliBench.h"

#include "cli/Output.h"
#include "link/OperatorTexts.h"
#include "link/QuitSignals.h"
#include "resources/FpgaImageSource.h"

#include <utility>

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

TCliBench::TCliBench(std::string command, bool eventLog) : command_(std::move(command)) {
    if (eventLog)
        log_.emplace(bench_, EventLogPath(), [](const std::string& words) { Tell(words); });
    bench_.SetQuitEndsCommands(true);
    bench_.Subscribe([this](const TBenchEvent& event) { Take(event); });
}

TCliBench::~TCliBench() {
    ShutDown("ended");
}

std::string TCliBench::Why(const std::string& what) const {
    return what.empty() ? command_ : command_ + ": " + what;
}

void TCliBench::Take(const TBenchEvent& event) {
    if (event.kind != TBenchEventKind::LinkFailed || !event.failure)
        return;
    if (*event.failure == TLinkFailure::NotOpen) {
        // After a lost link the first message is the one that explains.
        if (!linkLost_)
            message_ = event.text;
        return;
    }
    // The bench has closed the programmer already: nothing more may go out on it.
    linkLost_ = true;
    message_ = event.text;
}

int TCliBench::Open(const TCliOptions& options) {
    const TFpgaImageChoice choice = ChooseFpgaImage({options.fpgaImage, {"/usr/share"}});
    if (!choice.image) {
        message_ = choice.error;
        return kExitImage;
    }
    imageCrc32_ = choice.image->crc32;
    imageSource_ = choice.image->source;
    const TOpenStatus status = bench_.Open(choice.image->bytes, options.serial.value_or(kAnySerial),
                                           DescribeFpgaImage(*choice.image), Why(""));
    if (status == TOpenStatus::Opened && bench_.IsOpen() && !QuitSignalCame())
        return kExitOk;
    // Opened but closed again at once: its link failed, and the programmer is as good as
    // not found.
    const std::string failureText =
        OpenFailureText(status == TOpenStatus::Opened ? TOpenStatus::NotFound : status);
    // A programmer brought up as a quit came gets the shutdown; one that did not come up,
    // nothing.
    const std::string why = QuitSignalCame() ? std::string(QuitSignalThatCame()) : failureText;
    if (status == TOpenStatus::Opened)
        ShutDown(why);
    bench_.Close(Why(why));
    if (QuitSignalCame()) {
        message_ = InterruptedText();
        return kExitFailed;
    }
    message_ = failureText;
    return OpenFailureExitCode(status);
}

int TCliBench::OpenOrTell(const TCliOptions& options) {
    const int code = Open(options);
    if (code != kExitOk)
        Tell(message_);
    return code;
}

void TCliBench::ShutDown(const std::string& why) {
    if (shutDown_)
        return;
    shutDown_ = true;
    bench_.ShutDown(Why(why));
    // Nothing more goes to this programmer; the handle is not needed after the reset word.
    bench_.Close(Why(why));
}
