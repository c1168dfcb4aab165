#pragma once
// The tester's one window: a view of the bench object. It maps the controls to the
// bench's operations and the bench's events to the controls, labels and message boxes.
// Each concern lives in its own source file (Connection.cpp, BringUp.cpp, Poller.cpp,
// Controls.cpp, Waves.cpp, EventRules.cpp, LinkMessages.cpp, BenchView.cpp, TForm1.cpp
// for the window itself). Around the controls: a menu bar (MenuBar.cpp), the feed of
// the bench's events with the event log, the recorder of readings and the History that
// follow it, the self-test (WindowSelfTest.cpp) and the setups (WindowSetup.cpp).
#include "link/Bench.h"
#include "link/Reconnect.h"
#include "link/Setup.h"
#include "link/SetupLimits.h"
#include "resources/FpgaImageSource.h"
#include "ui/eventlog/EventFeed.h"
#include "ui/widgets/WindowPlacement.h"
#include "ui_TForm1.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QCloseEvent;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QResizeEvent;
class QScrollArea;
class QTimer;
class TEventLog;
class TEventLogWindow;
class THistoryWindow;
class TReadingRecorder;
class TRecentSetups;
class TSelfTestDialog;

// Why the window's close shut the bench down, as the event log says it.
inline constexpr const char* kWindowClosedWhy = "window closed";

// A fault report stays shown through this many clean status replies.
inline constexpr int32_t kErrorDisplayTicks = 10;

// What the command line chose for the connection.
struct TTesterOptions {
    std::string fpgaImage;             // --fpga-image; empty: the usual places
    int32_t serialFilter = kAnySerial; // --serial's serial value; kAnySerial: the one attached
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(TTesterOptions options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as the layout names them (ui.CheckVDD, ui.ComboBoxD, ...).
    Ui::TForm1 ui;
    // The status poll timer: 100 ms, stopped until a bring-up completes.
    QTimer* Timer1 = nullptr;

    TBench& Bench() { return bench_; }
    TProgrammer& Programmer() { return bench_.Programmer(); }
    const TProgrammer& Programmer() const { return bench_.Programmer(); }
    // Clean status replies since the last fault report, counted up to kErrorDisplayTicks.
    int32_t ErrorDisplayCounter() const { return errorDisplayCounter_; }
    // The image the last open gave the programmer; nothing before one was chosen.
    const std::optional<TFpgaImage>& FpgaImage() const { return fpgaImage_; }

    // Connection: "Reload" or the start, the reason the event log gives.
    int32_t Configure(const std::string& why);
    // With the reason the event log gives ("connection closed: Reload"); none by default.
    void CloseDevice(const std::string& why = {});

    // Event handlers
    void FormCreate(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void Button_ConfigureClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void RadioGroupLEDClick(QObject* Sender);
    void CheckVDDClick(QObject* Sender);
    void CheckVppClick(QObject* Sender);
    void SpinEditVDDChange(QObject* Sender);
    void SpinEditVppChange(QObject* Sender);
    void CheckWavesClick(QObject* Sender);
    void ComboBoxDCChange(QObject* Sender);
    void ComboBoxILChange(QObject* Sender);
    void ComboBoxPRChange(QObject* Sender);
    void ComboBoxSTChange(QObject* Sender);
    void RadioCDClick(QObject* Sender);
    void RadioLIClick(QObject* Sender);
    void RadioRPClick(QObject* Sender);
    void RadioSTClick(QObject* Sender);

    // True once the shutdown sequence has run: nothing polls after it.
    bool ShutdownDone() const { return bench_.ShutDownDone(); }

    // The part of the window below the menu bar, where the layout's controls stand at
    // their layout positions.
    QRect ClientArea() const;
    QMenuBar* MenuBar() const { return menuBar_; }

    // What happens in the window, for every view that follows it.
    TEventFeed& Events() { return events_; }
    const TEventLog& EventLog() const { return *eventLog_; }
    TReadingRecorder& Recorder() { return *recorder_; }
    // The History window, which follows the feed from the start, shown or not.
    THistoryWindow& History() { return *history_; }

    // Which of the testers side by side opened where: 0 the first.
    int WindowSlot() const { return slot_.Number(); }

    // The menu's commands.
    void RecordReadings();   // File > Record...
    void StopRecording();    // File > Stop recording
    void ExportHistoryToFile(); // File > Export history...
    void OpenRecording();       // File > Open recording...
    THistoryWindow* ShowHistory();   // View > History
    TEventLogWindow* ShowEventLog(); // View > Event log
    void RunSelfTestDialog(); // Tools > Self-test...
    QDialog* ShowAbout();     // Help > About
    // The self-test's window while it is open.
    TSelfTestDialog* SelfTestWindow() const;

    // WindowSetup.cpp: the setups.
    void OpenSetup();      // File > Open setup...
    // The file checked whole, its changes shown, and applied only when the operator says
    // so; true when it was applied.
    bool OpenSetupFile(const std::string& path);
    void SaveSetupAs();    // File > Save setup as...
    void PowerUpTarget();   // Target > Power up
    void PowerDownTarget(); // Target > Power down
    // At the start: the last setup opened is offered, never applied without a word.
    void OfferLastSetup();
    // The setup applied last, whose limits the bench obeys; none at the start.
    const std::optional<TSetup>& Setup() const { return setup_; }
    const TRecentSetups& RecentSetups() const { return *recentSetups_; }

    // The layout's controls stand on this, at their layout positions; it scrolls in the
    // part of the window below the menu bar when the window is smaller than the layout.
    QWidget* LayoutArea() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLayoutScaling();        // TForm1.cpp
    void WrapLayoutInScrollArea();
    void FitOnItsScreen();
    void ConnectEventHandlers();      // EventRules.cpp
    void ResetLabels();               // BringUp.cpp
    std::string CloseWhy() const;     // BringUp.cpp
    void ShowClosed();                // Connection.cpp
    // BenchView.cpp: what the window shows of each of the bench's events.
    void TakeBenchEvent(const TBenchEvent& event);
    void ShowSettings(const TBenchState& state);
    void ShowReading(const TReading& reading, const TBenchState& state); // Poller.cpp
    void ShowFaultReport(uint8_t faultReport);  // Poller.cpp
    void ClearReadings();             // Poller.cpp: the labels as they are with no programmer
    void ReportLinkFailure(TLinkFailure failure); // LinkMessages.cpp
    void ReportOpenFailure(TOpenStatus status, const std::string& why);   // LinkMessages.cpp
    // Controls.cpp: a pin's level or pull as the operator chose it in its row.
    void WriteLevel(QObject* combo);
    void WritePull(QObject* radio);
    // MenuBar.cpp: the menu above the layout, which moves down by the bar's height.
    void BuildMenuBar();
    void UpdateRecordingActions();
    // WindowHistory.cpp
    void FollowWithHistory();
    // WindowSelfTest.cpp
    void EnableLayoutControls(bool enabled);
    // WindowSetup.cpp
    void BuildSetupMenus(QMenu* file);
    void AdoptSetup(const TSetup& setup);
    void UpdateSetupActions();
    void ShowTitle(); // Connection.cpp: "ZORVA tester — setup — serial"
    void ShowSerial(int32_t serial); // Connection.cpp: the label and the title
    // WindowReconnect.cpp: the wait for a programmer that went away, its bar, and the
    // questions on its return.
    void BuildWaitingBar();
    void WatchForReturn();
    void ShowReconnectNews(const TBenchEvent& event);
    void AskToRestore();
    void AskToTakeOther();

    TBench bench_;
    TTesterOptions options_;
    // Where this tester's window opens among the testers running side by side.
    TWindowSlot slot_;
    std::optional<TFpgaImage> fpgaImage_;
    int32_t errorDisplayCounter_ = kErrorDisplayTicks;

    TEventFeed events_;
    TEventLog* eventLog_ = nullptr;
    TReadingRecorder* recorder_ = nullptr;
    QPointer<TEventLogWindow> eventLogWindow_;
    THistoryWindow* history_ = nullptr;

    QMenuBar* menuBar_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QScrollArea* clientScroll_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* stopRecordingAction_ = nullptr;
    QLabel* recordingIndicator_ = nullptr;
    QPointer<TSelfTestDialog> selfTestDialog_;
    bool selfTestRunning_ = false;
    bool closeAfterSelfTest_ = false;

    // The serial the title names; empty when none is connected.
    QString titleSerial_;
    std::optional<TSetup> setup_;
    // The bench keeps the limits by reference: replaced only after the bench has the new ones.
    std::unique_ptr<TSetupLimits> setupLimits_;
    std::unique_ptr<TRecentSetups> recentSetups_;
    QMenu* recentMenu_ = nullptr;
    QAction* saveSetupAction_ = nullptr;
    QAction* powerUpAction_ = nullptr;
    QAction* powerDownAction_ = nullptr;
    std::unique_ptr<TReconnectWatch> reconnect_;
    QFrame* waitingBar_ = nullptr;
    QLabel* waitingText_ = nullptr;
    QTimer* waitTimer_ = nullptr;

public:
    // For tests: the wait in progress (null before the first open) and its bar.
    TReconnectWatch* Reconnect() { return reconnect_.get(); }
    QFrame* WaitingBar() { return waitingBar_; }
    // One tick of the wait, as its timer runs it.
    void PollForReturn();
};

// The program's one window, created by CreateForm1 (which also runs FormCreate).
extern TForm1* Form1;
TForm1* CreateForm1(TTesterOptions options = {});
