#pragma once
// One programmer as the command-line tool holds it: opened with the chosen FPGA image,
// the operator's settings kept beside it, the window's messages for every failure,
// and the shutdown sequence however the session ends.
#include "cli/Options.h"
#include "link/BenchRules.h"
#include "link/Programmer.h"

#include <cstdint>
#include <string>

class TCliSession : private TLinkFailureSink {
  public:
    TCliSession();
    // The shutdown sequence, when a programmer is still open and answering.
    ~TCliSession() override;
    TCliSession(const TCliSession&) = delete;
    TCliSession& operator=(const TCliSession&) = delete;

    // Chooses the image and opens the programmer; kExitOk, or the exit code with the
    // reason in Message().
    int Open(const TCliOptions& options);
    // The same, telling the reason on standard error when it fails.
    int OpenOrTell(const TCliOptions& options);
    // All pins released, supplies off, reset word, then the handle closed; only while
    // open, and no writes after a failure.
    void ShutDown();

    TProgrammer& Programmer() { return programmer_; }
    TBenchSettings& Settings() { return settings_; }
    int Led() const { return led_; }
    void SetLed(int led) { led_ = led; }
    // The image's CRC-32 and where it came from, once opened.
    uint32_t ImageCrc32() const { return imageCrc32_; }
    const std::string& ImageSource() const { return imageSource_; }
    std::string SerialText() const;

    // The last failure's message, in the window's words.
    const std::string& Message() const { return message_; }
    // True once a write, read or queue query failed: the programmer has been closed.
    bool LinkLost() const { return linkLost_; }

  private:
    void LinkFailed(TLinkFailure failure) override;

    TProgrammer programmer_;
    TBenchSettings settings_;
    int led_ = 0;
    uint32_t imageCrc32_ = 0;
    std::string imageSource_;
    std::string message_;
    bool linkLost_ = false;
};

// The window's message for an open that did not bring a programmer up.
std::string OpenFailureMessage(TOpenStatus status);
