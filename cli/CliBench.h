#pragma once
// The bench as one zorva-cli command holds it: opened with the chosen FPGA image, every
// event of it in the event log the window writes too, the window's message for each
// failure, and the shutdown however the command ends. The settings and their rules are
// the bench's own.
#include "cli/Options.h"
#include "link/Bench.h"
#include "link/BenchEventLog.h"
#include "link/Setup.h"
#include "link/SetupLimits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCliBench {
  public:
    // command names the command in the event log: "zorva-cli shell". Without the event
    // log (a harness that feeds the shell), nothing goes to the operator's file.
    explicit TCliBench(std::string command, bool eventLog = true);
    // The shutdown, when it has not been given yet.
    ~TCliBench();
    TCliBench(const TCliBench&) = delete;
    TCliBench& operator=(const TCliBench&) = delete;

    // Reads the setup file given (--setup), whole, before anything else; chooses the image
    // (refused when the setup names another) and brings the programmer up with the setup's
    // limits in force; kExitOk, or the exit code with the reason in Message().
    int Open(const TCliOptions& options);
    // The same, telling the reason on standard error when it fails.
    int OpenOrTell(const TCliOptions& options);
    // The shutdown sequence for the reason given ("quit", "SIGTERM"), then the handle
    // closed; nothing is written to a programmer whose link failed.
    void ShutDown(const std::string& why);

    // The setup given with --setup, once opened; nothing without one.
    const TSetup* Setup() const { return setup_ ? &*setup_ : nullptr; }
    // Its limits, in force on the bench; nothing without a setup.
    const TSetupLimits* Limits() const { return limits_.get(); }

    TBench& Bench() { return bench_; }
    const TBench& Bench() const { return bench_; }
    // The image's CRC-32 and where it came from, once opened.
    uint32_t ImageCrc32() const { return imageCrc32_; }
    const std::string& ImageSource() const { return imageSource_; }
    // The image the programmer was brought up with, and its words, for a bring-up again.
    const std::vector<uint8_t>& Image() const { return image_; }
    const std::string& ImageWords() const { return imageWords_; }

    // The last failure's message, in the window's words.
    const std::string& Message() const { return message_; }
    // True once a write, read or queue query failed: the programmer has been closed.
    bool LinkLost() const { return linkLost_; }

  private:
    void Take(const TBenchEvent& event);
    std::string Why(const std::string& what) const;

    int UseSetupFile(const std::string& file);

    std::string command_;
    // Before the bench, which keeps the limits by reference until it is gone.
    std::optional<TSetup> setup_;
    std::unique_ptr<TSetupLimits> limits_;
    TBench bench_;
    std::optional<TBenchEventLog> log_;
    uint32_t imageCrc32_ = 0;
    std::string imageSource_;
    std::vector<uint8_t> image_;
    std::string imageWords_;
    std::string message_;
    bool linkLost_ = false;
    bool shutDown_ = false;
};
