// How the program ends: the quit signals close the window through its close path, and
// the end closes the device after its shutdown, then releases the bridge library.
#include "Backend.h"
#include "Expected.h"
#include "FormFixture.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"
#include "link/Programmer.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/app/QuitSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <csignal>

namespace {

using Messages = std::vector<std::string>;

// With the real modal box, and a guard that closes a box the quit left waiting, so that
// a failing test ends instead of hanging.
class UiProgramEnd : public TFormFixture {
  protected:
    void UseRealMessageBoxes() {
        SetMessageFunction({});
        hangGuard_.setSingleShot(true);
        QObject::connect(&hangGuard_, &QTimer::timeout, [this] {
            boxLeftWaiting_ = true;
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->done(0);
        });
        hangGuard_.start(10000);
    }
    // Raised once the next event loop runs: the one of the box that is about to wait.
    static void RaiseWhileTheBoxWaits(int number) {
        QTimer::singleShot(0, [number] { std::raise(number); });
    }
    QTimer hangGuard_;
    bool boxLeftWaiting_ = false;
};

// The window's close sends the shutdown and keeps the handle; the end of the program
// closes it, and only then lets the library go.
TEST_F(UiProgramEnd, TheEndClosesTheDeviceAfterTheShutdownThenReleasesTheLibrary) {
    TForm1& form = CreateForm();
    form.show();
    const size_t mark = Mark();
    form.close();
    ASSERT_TRUE(form.Programmer().IsOpen());
    CloseAtExit(form.Programmer());
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_FALSE(BridgeLibraryLoaded());
    const std::vector<std::string> calls = CallsSince(mark);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{SimCalls().write, SimCalls().write, SimCalls().write,
                                        SimCalls().close}))
        << "the shutdown's three writes, then the close";
}

TEST_F(UiProgramEnd, LibraryReleasedWhenNoProgrammerWasFound) {
    zsim_clear_devices();
    TForm1& form = CreateForm();
    ASSERT_TRUE(BridgeLibraryLoaded());
    CloseAtExit(form.Programmer());
    EXPECT_FALSE(BridgeLibraryLoaded());
}

TEST_F(UiProgramEnd, QuitSignalsCloseTheWindowThroughTheShutdown) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        zsim_reset();
        TForm1& form = CreateForm();
        form.show();
        TQuitSignals quitSignals([&form] { form.close(); });
        const size_t mark = Mark();
        std::raise(number);
        const QDeadlineTimer deadline(5000);
        while (form.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.ShutdownDone());
        EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

TEST_F(UiProgramEnd, QuitSignalEndsAWaitingBoxAndShutsDown) {
    TForm1& form = CreateForm();
    form.show();
    TQuitSignals quitSignals([&form] { form.close(); });
    UseRealMessageBoxes();
    const size_t mark = Mark();
    RaiseWhileTheBoxWaits(SIGTERM);
    ShowMessage("Communication error!");
    EXPECT_FALSE(boxLeftWaiting_);
    EXPECT_TRUE(quitSignals.QuitRequested());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ShutdownDone());
    EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));

    // From now on a message waits for nobody: it goes to standard error.
    testing::internal::CaptureStderr();
    ShowMessage("Programmer not opened (configured)!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorva-tester: Programmer not opened (configured)!\n");
}

// The box of the open sequence waits before the window is shown; the program is told
// not to start its main loop.
TEST_F(UiProgramEnd, QuitSignalDuringTheStartMessage) {
    zsim_clear_devices();
    TQuitSignals quitSignals([] {
        if (Form1)
            Form1->close();
    });
    UseRealMessageBoxes();
    RaiseWhileTheBoxWaits(SIGHUP);
    TForm1& form = CreateForm();
    EXPECT_FALSE(boxLeftWaiting_);
    EXPECT_TRUE(quitSignals.QuitRequested());
    EXPECT_TRUE(form.ShutdownDone());
    EXPECT_EQ(form.ui.StaticTextSN->text().toStdString(), kNotConnectedLabel);
    EXPECT_EQ(WritesSince(0), TWrites{});
}

} // namespace
