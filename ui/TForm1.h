#pragma once
// The tester's one window: its controls, the device connection, the bring-up and
// shutdown, the status poller and the control handlers. Each concern lives in its
// own source file (Connection.cpp, BringUp.cpp, Poller.cpp, Controls.cpp, Waves.cpp,
// EventRules.cpp, TForm1.cpp for the window itself).
#include "bridge/DeviceSearch.h"
#include "link/Calibration.h"
#include "link/CommandStream.h"
#include "link/StatusReply.h"
#include "ui_TForm1.h"

#include <QWidget>

#include <cstdint>

class QCloseEvent;
class QTimer;

// One per process, owned by the window.
struct TConnection {
    FT_HANDLE DeviceHandle = nullptr; // null: no device open
    TCalibration Calibration;
    int32_t StatusPending = 0;        // 0, or 9 while a status reply is awaited
    int32_t ErrorDisplayCounter = 10; // clean status replies since the last fault report
};

class TForm1 : public QWidget, public TCommandSink {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as the layout names them (ui.CheckVDD, ui.ComboBoxD, ...).
    Ui::TForm1 ui;
    // The status poll timer: 100 ms, stopped until a bring-up completes.
    QTimer* Timer1 = nullptr;

    TConnection& Connection() { return connection_; }

    // Connection
    int32_t Configure();
    void CloseDevice();
    bool SendByte(uint8_t value) override;
    bool SendBytes(const uint8_t* buffer, uint32_t count) override;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyLayoutScaling();        // TForm1.cpp
    void ConnectEventHandlers();      // EventRules.cpp
    bool BringUp();                   // BringUp.cpp: steps after a successful FT_Open
    void ResetControls();             // BringUp.cpp
    void ShowStatusReply(const TStatusReply& status); // Poller.cpp
    void HandleFaultReport(uint8_t faultReport);  // Poller.cpp
    void DropQueuedBytes(DWORD queued);           // Poller.cpp
    void ReportCommunicationError();  // Connection.cpp: close first, then tell
    void WriteLevel(int pair);        // Controls.cpp
    void WritePull(int pair);         // Controls.cpp
    void ApplyVppInterlock(QObject* Sender); // Controls.cpp

    TConnection connection_;
    TFTSearch FTSearch_;
    bool shutdownDone_ = false;
    int statusWaitTicks_ = 0; // ticks the outstanding status request has waited
};

// The program's one window, created by CreateForm1 (which also runs FormCreate).
extern TForm1* Form1;
TForm1* CreateForm1();
