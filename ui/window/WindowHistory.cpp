// The History window follows the feed from the window's start, hidden or not, so that
// opening it shows the minutes before. Hidden, it only keeps the data; it draws nothing.
#include "ui/history/HistoryWindow.h"
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"
#include "ui/widgets/WindowPlacement.h"

#include <chrono>
#include <limits>

namespace {
int64_t UnixMs(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}
} // namespace

void TForm1::FollowWithHistory() {
    history_ = new THistoryWindow(this);
    KeepFrameOnItsScreen(*history_);
    connect(&events_, &TEventFeed::Happened, history_, [this](const TTesterEvent& event) {
        const int64_t time = UnixMs(event.time);
        switch (event.kind) {
        case TEventKind::Reading: {
            // With the settings it was read under.
            const TReading& reading = *event.reading;
            constexpr float kOff = std::numeric_limits<float>::quiet_NaN();
            const bool vppOn = event.state.settings.vppOn;
            history_->AddReading(time, reading.status, reading.vddVolts,
                                 vppOn ? reading.vppVolts : kOff,
                                 vppOn ? reading.cvppMilliamps : kOff,
                                 ShownPinLevels(event.state));
            break;
        }
        case TEventKind::OperatorChange:
        case TEventKind::AutomaticChange:
            history_->AddMarker(time, THistoryMarkerKind::OperatorChange, event.text);
            break;
        default: // a fault arrives as its reading, which marks it
            break;
        }
    });
}

THistoryWindow* TForm1::ShowHistory() {
    if (!history_->isVisible())
        KeepOnItsScreen(*history_);
    history_->show();
    history_->raise();
    history_->activateWindow();
    return history_;
}
