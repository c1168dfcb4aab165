#pragma once
// One feed of what happens in the tester window, for everything that watches it (the
// event log, the recorder of readings, a chart of them): the connection, every status
// reply with its readings, every change of a setting in words and who made it, every
// fault with all its bits, every message box and the window's close. It only tells;
// nothing it does reaches the programmer.
#include "link/EventLogLine.h"
#include "link/ReadingRecord.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

enum class TEventKind {
    Connected,        // a programmer was brought up: serial, bridge, FPGA image
    ConnectionClosed, // and why
    Reading,          // a status reply (a fault report too), with its readings
    Fault,            // a fault report, every bit named
    OperatorChange,   // the operator changed a setting ("VDD on at 3000 mV")
    AutomaticChange,  // the window changed one itself: "what: why" ("VPP switched off: pin P driven to 1")
    Message,          // the text of a message box
    WindowClosed,
    Note,             // the window's own news: recording, self-test, the log file
};


struct TTesterEvent {
    std::chrono::system_clock::time_point time;
    // The programmer the event is about: its serial, or kNoProgrammer.
    QString programmer = QLatin1String(kNoProgrammer);
    TEventKind kind = TEventKind::Note;
    QString text;                    // empty for a Reading
    std::optional<TReading> reading; // Reading only
};

class TEventFeed : public QObject {
    Q_OBJECT

public:
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    explicit TEventFeed(QObject* parent = nullptr);

    // Stamps and sends one event to every subscriber, at once.
    void Tell(TEventKind kind, const QString& text);
    // A status reply as read, converted with the calibration it was read with.
    void TellReading(const TStatusReply& status, const TCalibration& calibration,
                     const std::string& serial);

    std::chrono::system_clock::time_point Now() const { return clock_(); }
    // The time every later event carries (tests pin it down).
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    // Names the programmer of every later event (the window's open one, if any).
    void SetProgrammerSource(std::function<QString()> source) { programmer_ = std::move(source); }

signals:
    void Happened(const TTesterEvent& event);

private:
    TTesterEvent Stamped(TEventKind kind) const;

    TClock clock_;
    std::function<QString()> programmer_;
};

// "2026-12-15T14:02:03.123+01:00  A6041234  VPP switched off: pin P driven to 1"; the
// serial, or "no programmer", on every line, so that the lines of testers sharing one
// log tell which programmer each is about. Readings are not lines of their own.
QString EventLine(const TTesterEvent& event);
