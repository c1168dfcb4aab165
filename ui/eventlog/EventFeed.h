#pragma once
// One feed of what happens in the tester window, for everything that watches it (the
// event log, the recorder of readings, the History): the bench's events as the bench
// tells them, in the order of the wire (the connection, every change of a setting with
// who asked and why, every reading decoded once, every fault), and the window's own news
// (message boxes, its close, recording and self-test notes). It only tells; nothing it
// does reaches the programmer.
#include "link/Bench.h"
#include "link/EventLogLine.h"
#include "link/Setup.h"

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
    AutomaticChange,  // the bench changed one itself: "what: why" ("VPP switched off: pin P driven to 1")
    Message,          // the text of a message box
    WindowClosed,
    Note,             // the window's own news: recording, self-test, the log file, refusals
};


struct TTesterEvent {
    std::chrono::system_clock::time_point time;
    // The programmer the event is about: its serial, or kNoProgrammer.
    QString programmer = QLatin1String(kNoProgrammer);
    TEventKind kind = TEventKind::Note;
    QString text;                    // empty for a Reading
    std::optional<TReading> reading; // Reading only
    // The bench's settings once the event happened; for a reading, those it was read under.
    TBenchState state;
};

class TEventFeed : public QObject {
    Q_OBJECT

public:
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    // Follows the bench from now on; the bench's events carry this feed's time.
    explicit TEventFeed(TBench& bench, QObject* parent = nullptr);
    ~TEventFeed() override;

    // The window's own news: stamped and sent to every subscriber, at once.
    void Tell(TEventKind kind, const QString& text);

    std::chrono::system_clock::time_point Now() const { return clock_(); }
    // The time every later event carries, the bench's too (tests pin it down).
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    // The pins are told by the setup's names from now on ("pin C (PGC) pull-down"); by
    // their letters alone without one.
    void NamePins(std::optional<TSetup> setup) { setup_ = std::move(setup); }

signals:
    void Happened(const TTesterEvent& event);

private:
    void Take(const TBenchEvent& event);
    void Send(TEventKind kind, const TBenchEvent& event);
    QString ProgrammerName() const;

    TBench& bench_;
    int subscription_ = 0;
    TClock clock_;
    std::optional<TSetup> setup_;
};

// "2026-12-15T14:02:03.123+01:00  A6041234  VPP switched off: pin P driven to 1"; the
// serial, or "no programmer", on every line, so that the lines of testers sharing one
// log tell which programmer each is about. Readings are not lines of their own.
QString EventLine(const TTesterEvent& event);
