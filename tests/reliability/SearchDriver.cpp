// A test program: the tester's window without its event loop, running "Reload" a
// number of times and logging when each device search holds the search lock.
//
//   reliability_search_driver LOG ROUNDS [hold]
//
// It logs "ready", waits for the file LOG.go, then runs the rounds. Each search is
// logged as "begin" and "end" from inside the lock and kept open a little longer, so
// that two searches that were not kept apart would overlap. With "hold" the first
// search keeps the lock until the process is killed. A search that has waited a while
// for a lock another process holds logs "waiting". The last line is "done" with
// the exit status 0 when every round showed the programmer's serial.
// ZORVA_SEARCH_LOCK_NAME, when set, names another lock: the control case in which
// two drivers do not keep each other out. ZORVA_SEARCH_WINDOW_MS widens each search.
#include "Processes.h"

#include "bridge/BridgeLibrary.h"
#include "link/SearchWait.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/window/TForm1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kWindowWidening = std::chrono::milliseconds(5);

// ZORVA_SEARCH_WINDOW_MS widens each search by that much instead: the control case, whose
// drivers must overlap however the machine schedules them.
std::chrono::milliseconds WindowWidening() {
    const char* ms = std::getenv("ZORVA_SEARCH_WINDOW_MS");
    return ms ? std::chrono::milliseconds(std::atoi(ms)) : kWindowWidening;
}
constexpr auto kHoldForever = std::chrono::seconds(120);
constexpr auto kGoWait = std::chrono::seconds(20);
const char* const kSerialLabel = "ZORVA SN: 041234";

// The wrappers trace FT_GetDeviceInfo and the FT_Close that follows it only while
// the search holds the lock.
void LogSearchWindows(const std::string& log, bool hold) {
    SetTraceObserver([log, hold, inside = false](std::string_view line) mutable {
        if (line.rfind("FT_GetDeviceInfo", 0) == 0 && !inside) {
            inside = true;
            AppendLog(log, "begin");
            if (hold) {
                AppendLog(log, "holding");
                std::this_thread::sleep_for(kHoldForever);
            }
            std::this_thread::sleep_for(WindowWidening());
        } else if (line.rfind("FT_Close", 0) == 0 && inside) {
            inside = false;
            AppendLog(log, "end");
        }
    });
}

bool WaitForGo(const std::string& log) {
    const std::string go = log + ".go";
    return WaitForFile(go, [&go] { return access(go.c_str(), F_OK) == 0; }, kGoWait);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOG ROUNDS [hold]\n", argv[0]);
        return 2;
    }
    const std::string log = argv[1];
    const int rounds = std::atoi(argv[2]);
    const bool hold = argc > 3 && std::string_view(argv[3]) == "hold";

    QApplication app(argc, argv);
    SetMessageFunction(
        [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    if (const char* lockName = std::getenv("ZORVA_SEARCH_LOCK_NAME"))
        SetSearchLockName(lockName);
    LogSearchWindows(log, hold);
    SetSearchWaitNotice([&log](const std::string&) { AppendLog(log, "waiting"); });
    AppendLog(log, "ready");
    if (!hold && !WaitForGo(log))
        return 3;

    int good = 0;
    std::unique_ptr<TForm1> form(CreateForm1()); // the first round runs inside
    for (int round = 0; round < rounds; ++round) {
        if (round > 0)
            form->Button_ConfigureClick(form->ui.Button_Configure);
        good += form->ui.StaticTextSN->text() == QLatin1String(kSerialLabel) ? 1 : 0;
    }
    form->CloseDevice();
    AppendLog(log, "done");
    return good == rounds ? 0 : 1;
}
