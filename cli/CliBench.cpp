#include "cli/CliBench.h"

#include "cli/Output.h"
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "link/QuitSignals.h"
#include "link/SetupFile.h"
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
    // The programmer came back (--reconnect): its link works again.
    if (event.kind == TBenchEventKind::Reconnect && event.reconnect->news == TReconnectNews::Back) {
        linkLost_ = false;
        message_.clear();
        return;
    }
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

int TCliBench::UseSetupFile(const std::string& file) {
    TSetupLoad load = LoadSetupFile(file);
    if (!load.setup) {
        message_.clear();
        for (const std::string& error : load.errors)
            message_ += (message_.empty() ? "" : "\n") + error;
        return kExitSetup;
    }
    setup_ = std::move(load.setup);
    limits_ = std::make_unique<TSetupLimits>(*setup_);
    bench_.SetLimits(limits_.get());
    return kExitOk;
}

int TCliBench::Open(const TCliOptions& options) {
    if (!options.setupFile.empty())
        if (const int code = UseSetupFile(options.setupFile); code != kExitOk)
            return code;
    // A setup's image stands in for --fpga-image when none is given.
    const std::string imageFile = !options.fpgaImage.empty() || !setup_ || !setup_->image
                                      ? options.fpgaImage
                                      : setup_->image->path;
    const TFpgaImageChoice choice = ChooseFpgaImage({imageFile, {"/usr/share"}});
    if (!choice.image) {
        message_ = choice.error;
        return kExitImage;
    }
    // Nothing goes to the programmer with an image the fixture was not made for.
    if (setup_) {
        if (std::string mismatch = SetupImageMismatch(*setup_, choice.image->crc32, choice.image->source);
            !mismatch.empty()) {
            message_ = std::move(mismatch);
            return kExitSetup;
        }
    }
    imageCrc32_ = choice.image->crc32;
    imageSource_ = choice.image->source;
    image_ = choice.image->bytes;
    imageWords_ = DescribeFpgaImage(*choice.image);
    const TOpenStatus status =
        bench_.Open(image_, options.serial.value_or(kAnySerial), imageWords_, Why(""));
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
    if (code == kExitOk)
        return code;
    Tell(message_);
    // "Open failed" alone leaves an operator guessing when the programmer is only busy.
    if (message_ == OpenFailureText(TOpenStatus::NotFound))
        for (const std::string& held : HeldElsewhereTexts(options.serial.value_or(kAnySerial)))
            Tell(held);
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
