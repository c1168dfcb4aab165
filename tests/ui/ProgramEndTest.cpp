// How the program ends: the quit signals close the window through its close path, and
// the bridge library is released only when no device is open.
#include "Expected.h"
#include "FormFixture.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"
#include "link/Programmer.h"
#include "ui/QuitSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>

namespace {

using Messages = std::vector<std::string>;
using UiProgramEnd = TFormFixture;

// The release is tried twice on the same programmer: with the handle still open it must leave the
// library loaded, and after CloseDevice the same call must let it go.
TEST_F(UiProgramEnd, LibraryStaysLoadedWhileTheDeviceIsOpen) {
    TForm1& form = CreateForm();
    form.show();
    form.close(); // the shutdown leaves the handle open
    ASSERT_TRUE(form.Programmer().IsOpen());
    ReleaseBridgeLibraryAtExit(form.Programmer());
    EXPECT_TRUE(BridgeLibraryLoaded());

    form.CloseDevice();
    ReleaseBridgeLibraryAtExit(form.Programmer());
    EXPECT_FALSE(BridgeLibraryLoaded());
}

TEST_F(UiProgramEnd, LibraryReleasedWhenNoProgrammerWasFound) {
    // The devices go before CreateForm because the open sequence runs inside it. The library then
    // gets loaded, but no handle is opened that could hold it.
    zsim_clear_devices();
    TForm1& form = CreateForm();
    ASSERT_TRUE(BridgeLibraryLoaded());
    ReleaseBridgeLibraryAtExit(form.Programmer());
    EXPECT_FALSE(BridgeLibraryLoaded());
}

TEST_F(UiProgramEnd, QuitSignalsCloseTheWindowThroughTheShutdown) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        zsim_reset();
        TForm1& form = CreateForm();
        form.show();
        // Made inside the loop, after the window, so it is destroyed at the end of each round,
        // before the next CreateForm deletes the window it points to.
        TQuitSignals quitSignals(&form);
        const size_t mark = Mark();
        std::raise(number);
        // Events are handled in slices of up to 10 ms. After 5 seconds the loop gives up, so a
        // signal that closes nothing fails the visibility check below instead of hanging.
        const QDeadlineTimer deadline(5000);
        while (form.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.ShutdownDone());
        EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

} // namespace
