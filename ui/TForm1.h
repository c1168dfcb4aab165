#pragma once
// The tester's one window: a view of the programmer object. It maps the controls to
// the programmer's operations and the results to labels and message boxes. Each
// concern lives in its own source file (Connection.cpp, BringUp.cpp, Poller.cpp,
// Controls.cpp, Waves.cpp, EventRules.cpp, LinkMessages.cpp, TForm1.cpp for the
// window itself).
#include "link/BenchRules.h"
#include "link/Programmer.h"
#include "resources/FpgaImageSource.h"
#include "ui_TForm1.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCloseEvent;
class QTimer;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyLayoutScaling();        // TForm1.cpp
    void ConnectEventHandlers();      // EventRules.cpp
    void ResetControls();             // BringUp.cpp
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

    TProgrammer programmer_;
    TTesterOptions options_;
    std::optional<TFpgaImage> fpgaImage_;
    int32_t errorDisplayCounter_ = kErrorDisplayTicks;
    // Counts every close, so a wave loop learns that its connection went away under it.
    uint64_t closeCount_ = 0;
    bool shutdownDone_ = false;
};

// The program's one window, created by CreateForm1 (which also runs FormCreate).
extern TForm1* Form1;
TForm1* CreateForm1(TTesterOptions options = {});
