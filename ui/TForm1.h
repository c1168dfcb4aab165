#pragma once
// The tester's one window: a view of the programmer object. It maps the controls to
// the programmer's operations and the results to labels and message boxes. Each
// concern lives in its own source file (Connection.cpp, BringUp.cpp, Poller.cpp,
// Controls.cpp, Waves.cpp, EventRules.cpp, LinkMessages.cpp, TForm1.cpp for the
// window itself). Around the controls: a menu bar (MenuBar.cpp), the feed of what
// happens (WindowEvents.cpp) with the event log and the recorder of readings that
// follow it, and the self-test (WindowSelfTest.cpp).
#include "link/BenchRules.h"
#include "link/Programmer.h"
#include "resources/FpgaImageSource.h"
#include "ui/ChangeTracker.h"
#include "ui/EventFeed.h"
#include "ui/WindowPlacement.h"
#include "ui_TForm1.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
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
class TSelfTestDialog;

// A fault report stays shown through this many clean status replies.
inline constexpr int32_t kErrorDisplayTicks = 10;

// What the command line chose for the connection.
struct TTesterOptions {
    std::string fpgaImage;             // --fpga-image; empty: the usual places
    int32_t serialFilter = kAnySerial; // --serial's serial value; kAnySerial: the one attached
};

class TForm1 : public QWidget, private TLinkFailureSink {
    Q_OBJECT

public:
    explicit TForm1(TTesterOptions options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as the layout names them (ui.CheckVDD, ui.ComboBoxD, ...).
    Ui::TForm1 ui;
    // The status poll timer: 100 ms, stopped until a bring-up completes.
    QTimer* Timer1 = nullptr;

    TProgrammer& Programmer() { return programmer_; }
    const TProgrammer& Programmer() const { return programmer_; }
    // Clean status replies since the last fault report, counted up to kErrorDisplayTicks.
    int32_t ErrorDisplayCounter() const { return errorDisplayCounter_; }
    // The image the last open gave the programmer; nothing before one was chosen.
    const std::optional<TFpgaImage>& FpgaImage() const { return fpgaImage_; }

    // Connection
    int32_t Configure();
    void CloseDevice();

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
    bool ShutdownDone() const { return shutdownDone_; }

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
    void RecordReadings();   // File > Record readings...
    void StopRecording();    // File > Stop recording
    THistoryWindow* ShowHistory();   // View > History
    TEventLogWindow* ShowEventLog(); // View > Event log
    void RunSelfTestDialog(); // Tools > Self-test...
    QDialog* ShowAbout();     // Help > About
    // The self-test's window while it is open.
    TSelfTestDialog* SelfTestWindow() const;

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
    void ResetControls();             // BringUp.cpp
    // Connection.cpp: "Reload" shuts the programmer down before it closes it.
    bool ReleaseBeforeReopen();
    void ShowReleasedAfterFailedReopen(bool released);
    void ShowStatusReply(const TStatusReply& status); // Poller.cpp
    void HandleFaultReport(uint8_t faultReport);  // Poller.cpp
    void ClearReadings();             // Poller.cpp: the labels as they are with no programmer
    void LinkFailed(TLinkFailure failure) override; // LinkMessages.cpp
    void ReportOpenFailure(TOpenStatus status);     // LinkMessages.cpp
    void ReportCommunicationError();  // LinkMessages.cpp: close first, then tell
    // Controls.cpp: the bench rules over the operator's settings as the controls show them.
    TBenchSettings BenchSettings() const;
    void ShowBenchSettings(const TBenchSettings& settings);
    void WriteLevel(TPinPair pair);
    void WritePull(TPinPair pair);
    void ApplyVppInterlock();
    // MenuBar.cpp: the menu above the layout, which moves down by the bar's height.
    void BuildMenuBar();
    void UpdateRecordingActions();
    // WindowHistory.cpp
    void FollowWithHistory();
    // WindowEvents.cpp: what the feed hears, and from where.
    TWindowSettings WindowSettings() const;
    void ConnectEventObservers(bool afterHandlers);
    void BeginObservedEvent(QObject* control, bool byOperator, bool wavesStart);
    void EndObservedEvent();
    TChangeScope WindowActionScope(const QString& cause);
    TChangeScope ClosingScope(); // CloseDevice: "connection closed", when one was open
    void TellConnected();
    void TellStatusReply(const TStatusReply& reply);
    void NoteLinkFailure(TLinkFailure failure);
    // WindowSelfTest.cpp
    void EnableLayoutControls(bool enabled);
    void ShowEverythingReleased();

    TProgrammer programmer_;
    TTesterOptions options_;
    // Where this tester's window opens among the testers running side by side.
    TWindowSlot slot_;
    std::optional<TFpgaImage> fpgaImage_;
    int32_t errorDisplayCounter_ = kErrorDisplayTicks;
    // Counts every close, so a wave loop learns that its connection went away under it.
    uint64_t closeCount_ = 0;
    bool shutdownDone_ = false;

    TEventFeed events_;
    TChangeTracker changes_;
    TEventLog* eventLog_ = nullptr;
    TReadingRecorder* recorder_ = nullptr;
    QPointer<TEventLogWindow> eventLogWindow_;
    THistoryWindow* history_ = nullptr;
    // Per signal being delivered to a handler: whether it began an operator's action,
    // and whether it started a wave loop.
    struct TObservedFrame {
        bool operatorAction;
        bool waveLoop;
    };
    std::vector<TObservedFrame> observed_;
    // The control the operator has pressed and not yet released.
    QObject* pressed_ = nullptr;
    int waveLoops_ = 0;
    std::optional<TLinkFailure> linkFailure_;

    QMenuBar* menuBar_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QScrollArea* clientScroll_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* stopRecordingAction_ = nullptr;
    QLabel* recordingIndicator_ = nullptr;
    QPointer<TSelfTestDialog> selfTestDialog_;
    bool selfTestRunning_ = false;
    bool closeAfterSelfTest_ = false;

    // The window's start runs the open sequence as a cause of its own.
    friend TForm1* CreateForm1(TTesterOptions options);
};

// The program's one window, created by CreateForm1 (which also runs FormCreate).
extern TForm1* Form1;
TForm1* CreateForm1(TTesterOptions options = {});
