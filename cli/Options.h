#pragma once
// The command line of zorva-cli: one command and its options, and the options every
// command takes. Parsing is pure, so a test can go through every case.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TCliCommand { None, List, Monitor, Shell, SelfTest, SetupCheck, Serve };
enum class TMonitorFormat { Table, Csv, Jsonl, Sr, Vcd };
// The formats written to a file (--output) rather than to standard output.
bool IsFileFormat(TMonitorFormat format);

// Exit codes (docs/automation.md). When several apply, the highest is the one given.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a check or a command failed, the link was lost
inline constexpr int kExitUsage = 2;  // the command line cannot be used
inline constexpr int kExitNoProgrammer = 3; // no programmer, or no bridge library
inline constexpr int kExitImage = 4;  // the FPGA image: a bad file, or the FPGA did not take it
inline constexpr int kExitOutput = 5; // the output or the report could not be written
inline constexpr int kExitSetup = 6;  // the setup file cannot be used

// An IPv4 network a client may come from: "10.1.2.0/24".
struct TAllowedNetwork {
    uint32_t address = 0; // host order
    int prefixLength = 32;
    bool Contains(uint32_t peer) const;
    bool operator==(const TAllowedNetwork&) const = default;
};

struct TCliOptions {
    TCliCommand command = TCliCommand::None;
    bool help = false;
    bool version = false;
    std::optional<int32_t> serial; // serial value, from --serial A6041234
    std::string fpgaImage;         // --fpga-image
    // list, selftest, setup check
    bool json = false;
    // setup check FILE; --setup FILE for monitor, shell, selftest and serve
    std::string setupFile;
    // serve
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 5025;
    bool listenGiven = false;
    std::vector<TAllowedNetwork> allowed; // empty: everyone who reaches the address
    bool allowSelfTest = false;
    uint32_t watchdogMs = 30'000;
    uint32_t idleMs = 600'000;
    uint32_t maxConnections = 8;
    // monitor, serve and shell: --reconnect[=SECONDS], waiting for a programmer that went away
    bool reconnect = false;
    std::optional<double> reconnectSeconds; // none: for ever
    // monitor
    std::optional<int32_t> vddMillivolts;
    std::optional<int32_t> vppMillivolts;
    uint32_t intervalMs = 100;
    std::optional<double> durationSeconds;
    TMonitorFormat format = TMonitorFormat::Table;
    std::string outputFile;        // --output FILE: sr and vcd only
    double checkpointSeconds = 10; // --checkpoint S: how often an .sr file is closed whole
    // selftest
    bool confirmed = false; // --yes: nothing is connected to the target socket
    std::string reportFile; // --report FILE: the JSON report
};

struct TParsedOptions {
    TCliOptions options;
    std::string error; // a usage error; options are meaningless when set
};

TParsedOptions ParseOptions(const std::vector<std::string>& arguments);
std::string UsageText();
