// zorva-cli serve: a `MEAS:VDD?` over TCP against one poll's bridge round trip in this
// process, both over the simulator's modelled USB 2.0 timing; then eight servers for
// eight simulated programmers on this host, each polling 10 times a second: their CPU
// time against eight times one server's alone, and each one's CPU time against the wall.
// Usage: bench_scpi_serve [round trips] [seconds]
#include "BenchReport.h"
#include "ChildProcess.h"
#include "InProcessPoll.h"
#include "LineProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kWarmUp = 50;
constexpr int kServers = 8;

// A server on the simulator, on a port the system chose.
struct TServer {
    std::unique_ptr<TLineProcess> process;
    int port = 0;
};

TServer StartServer(const TEnvironment& extra) {
    TServer server;
    TEnvironment environment{{"LD_LIBRARY_PATH", ZORVA_BENCH_SIM_DIR}};
    environment.insert(environment.end(), extra.begin(), extra.end());
    server.process = std::make_unique<TLineProcess>(
        ZORVA_BENCH_CLI, std::vector<std::string>{"serve", "--listen", "127.0.0.1:0"}, environment);
    std::string line;
    if (!server.process->ReadLine(line, kTimeoutMs) ||
        line.rfind("listening on 127.0.0.1:", 0) != 0)
        Fail("zorva-cli serve did not start: " + line);
    server.port = std::atoi(line.c_str() + line.rfind(':') + 1);
    return server;
}

void StopServer(TServer& server) {
    if (server.process->Terminate(kTimeoutMs) != 0)
        Fail("zorva-cli serve did not end cleanly");
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("cannot connect to the server");
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string Query(int fd, const std::string& query) {
    const std::string line = query + "\n";
    if (send(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
        Fail("the query could not be sent");
    std::string reply;
    char c;
    while (recv(fd, &c, 1, 0) == 1 && c != '\n')
        reply += c;
    return reply;
}

double MeasureQueryUs(int roundTrips) {
    TServer server = StartServer({{"ZORVA_SIM_USB_TIMING", "sleep"}});
    const int fd = Connect(server.port);
    std::vector<double> times;
    for (int i = 0; i < kWarmUp + roundTrips; ++i) {
        const int64_t start = MonotonicNs();
        const std::string reply = Query(fd, "MEAS:VDD?");
        const int64_t end = MonotonicNs();
        if (reply != "0.000")
            Fail("MEAS:VDD? answered '" + reply + "' with VDD off");
        if (i >= kWarmUp)
            times.push_back(static_cast<double>(end - start) / 1000.0);
    }
    close(fd);
    StopServer(server);
    return Median(times);
}

// CPU nanoseconds of each server over the seconds, after a second to settle.
std::vector<double> IdleCpuNs(int servers, int seconds, double& wallNs) {
    std::vector<TServer> started;
    for (int i = 0; i < servers; ++i)
        started.push_back(StartServer({}));
    usleep(1'000'000);
    std::vector<int64_t> before;
    for (const TServer& server : started)
        before.push_back(ProcessCpuTimeNs(server.process->Pid()));
    const int64_t start = MonotonicNs();
    usleep(static_cast<useconds_t>(seconds) * 1'000'000);
    wallNs = static_cast<double>(MonotonicNs() - start);
    std::vector<double> cpu;
    for (size_t i = 0; i < started.size(); ++i)
        cpu.push_back(static_cast<double>(ProcessCpuTimeNs(started[i].process->Pid()) - before[i]));
    for (TServer& server : started)
        StopServer(server);
    for (const double ns : cpu)
        if (ns <= 0)
            Fail("a server had no CPU time: it did not poll");
    return cpu;
}

} // namespace

int main(int argc, char* argv[]) {
    const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 500;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (roundTrips < 1 || seconds < 1)
        Fail("round trips and seconds must be at least 1");
    // The model sleeps on every call; the kernel's default timer slack (which the servers
    // inherit) would add tens of microseconds to each sleep.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const double queryUs = MeasureQueryUs(roundTrips);
    const double pollUs = InProcessPollUs(roundTrips, kWarmUp);
    bool met = PrintResult(
        {"Serve: `MEAS:VDD?` round trip over TCP / one poll's bridge round trip (modelled USB)",
         Figure(queryUs, 1, "us"), Figure(pollUs, 1, "us"), queryUs / pollUs, TGoal::AtMost, 1.2});

    double aloneWallNs = 0;
    const double aloneNs = IdleCpuNs(1, seconds, aloneWallNs)[0] * 1e9 / aloneWallNs;
    double eightWallNs = 0;
    const std::vector<double> eight = IdleCpuNs(kServers, seconds, eightWallNs);
    double totalNs = 0;
    double busiestShare = 0;
    for (const double ns : eight) {
        totalNs += ns;
        busiestShare = std::max(busiestShare, ns / eightWallNs);
    }
    totalNs = totalNs * 1e9 / eightWallNs; // per second of wall time, as aloneNs
    met = PrintResult(
              {"Serve: eight servers' CPU time / eight times one server's alone (10 polls/s each)",
               Figure(totalNs / 1e6, 2, "ms/s"), Figure(kServers * aloneNs / 1e6, 2, "ms/s"),
               totalNs / (kServers * aloneNs), TGoal::AtMost, 1.1}) &&
          met;
    met = PrintResult({"Serve: the busiest of eight servers' CPU time / wall time",
                       Figure(busiestShare * 1000, 2, "ms/s"), Figure(1000, 0, "ms/s"),
                       busiestShare, TGoal::AtMost, 0.01, true}) &&
          met;
    std::fprintf(stderr, "medians of %d round trips after %d to warm up; %d s idle\n", roundTrips,
                 kWarmUp, seconds);
    return ExitStatus(met);
}
