/*
 * Turns the bench's events into the one event type that the window's watchers receive. The
 * constructor lends the bench this feed's clock and subscribes to it; Take then picks the kind for
 * each bench event or drops it, and Send fills in the rest and emits it. Tell emits the window's
 * own news through the same signal.
 */
#include "ui/eventlog/EventFeed.h"

TEventFeed::TEventFeed(TBench& bench, QObject* parent)
    : QObject(parent), bench_(bench), clock_([] { return std::chrono::system_clock::now(); }) {
    // Looks up clock_ at each call instead of copying it, so a later SetClock reaches the bench
    // too.
    bench_.SetClock([this] { return clock_(); });
    subscription_ = bench_.Subscribe([this](const TBenchEvent& event) { Take(event); });
}

TEventFeed::~TEventFeed() {
    // The subscription and the clock both hold this object's address, so both are taken back
    // before it goes. The bench must outlive the feed.
    bench_.Unsubscribe(subscription_);
    bench_.SetClock([] { return std::chrono::system_clock::now(); });
}

QString TEventFeed::ProgrammerName() const {
    return bench_.IsOpen() ? QString::fromStdString(bench_.SerialText())
                           : QLatin1String(kNoProgrammer);
}

void TEventFeed::Tell(TEventKind kind, const QString& text) {
    TTesterEvent event;
    event.time = clock_();
    event.programmer = ProgrammerName();
    event.kind = kind;
    event.text = text;
    event.state = bench_.State();
    emit Happened(event);
}

void TEventFeed::Take(const TBenchEvent& event) {
    switch (event.kind) {
    case TBenchEventKind::Connected:
        Send(TEventKind::Connected, event);
        return;
    case TBenchEventKind::Closed:
        Send(TEventKind::ConnectionClosed, event);
        return;
    case TBenchEventKind::Changed:
        // Needs a change in every Changed event. Any source but the operator counts as automatic.
        Send(event.change->source == TBenchSource::Operator ? TEventKind::OperatorChange
                                                             : TEventKind::AutomaticChange,
             event);
        return;
    case TBenchEventKind::Refused:
    case TBenchEventKind::Step:
    case TBenchEventKind::Reconnect:
        Send(TEventKind::Note, event);
        return;
    case TBenchEventKind::Reading:
        Send(TEventKind::Reading, event);
        return;
    case TBenchEventKind::Fault:
        Send(TEventKind::Fault, event);
        return;
    // The lines around them say these: the fault report, the close ("every pin released,
    // VDD and VPP off, the programmer reset"), the message box of a failure.
    case TBenchEventKind::FaultCleared:
    case TBenchEventKind::Reset:
    case TBenchEventKind::LinkFailed:
        return;
    }
}

void TEventFeed::Send(TEventKind kind, const TBenchEvent& event) {
    TTesterEvent sent;
    // Time and state come from the bench's event, not from this moment, so they match what
    // happened.
    sent.time = event.time;
    sent.programmer = ProgrammerName();
    sent.kind = kind;
    // A reading keeps its text empty; its values travel in the reading field.
    if (kind != TEventKind::Reading) {
        // Names go in only when a setup is known and the change is to a pin's level or pull. Other
        // events keep the bench's wording.
        const bool aboutPin =
            setup_ && event.change && (event.change->setting.kind == TBenchSetting::TKind::PinLevel ||
                                       event.change->setting.kind == TBenchSetting::TKind::PinPull);
        sent.text = QString::fromStdString(
            aboutPin ? WithPinName(*setup_, event.change->setting.pin, event.text) : event.text);
    }
    sent.reading = event.reading;
    sent.state = event.state;
    emit Happened(sent);
}

QString EventLine(const TTesterEvent& event) {
    return QString::fromStdString(
        EventLogLine(event.time, event.programmer.toStdString(), event.text.toStdString()));
}
