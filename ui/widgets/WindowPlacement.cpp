#include "ui/widgets/WindowPlacement.h"

#include "link/TesterFolders.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int PlaceOnAxis(int wanted, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(wanted, areaStart + areaLength - length));
}

} // namespace

QPoint PlaceOnScreen(QPoint wanted, QSize window, QRect available) {
    return {PlaceOnAxis(wanted.x(), window.width(), available.x(), available.width()),
            PlaceOnAxis(wanted.y(), window.height(), available.y(), available.height())};
}

void KeepOnItsScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize decoration = window.frameGeometry().size() - window.size();
    window.resize(window.size().boundedTo(room.size() - decoration));
    // A window that is where it may stay is not moved: a move pins a window not yet shown
    // at that point by its inside, and the window manager's title bar goes above it.
    const QPoint placed = PlaceOnScreen(window.pos(), window.size() + decoration, room);
    if (placed != window.pos())
        window.move(placed);
}

namespace {

// After a show, until the window manager has framed the window (it tells no event when
// it has), the frame is looked at now and then and brought onto the screen once known.
class TFrameKeeper : public QObject {
public:
    explicit TFrameKeeper(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
        look_.setInterval(kLookMs);
        connect(&look_, &QTimer::timeout, this, [this] {
            Keep();
            if (framed_ || ++looks_ >= kLooks)
                look_.stop();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            framed_ = false;
            looks_ = 0;
            Keep();
            look_.start();
        }
        return false;
    }

private:
    // A window manager frames a window within a few event loop turns; without one,
    // there is no frame to wait for.
    static constexpr int kLookMs = 50;
    static constexpr int kLooks = 40;

    void Keep() {
        const QScreen* screen = window_.screen();
        if (!screen || !window_.isVisible())
            return;
        const QRect frame = window_.frameGeometry();
        // A frame the window manager has drawn is larger than the window.
        framed_ = frame.size() != window_.size();
        const QRect room = screen->availableGeometry();
        if (room.contains(frame))
            return;
        // A window that may shrink (its contents scroll) shrinks to the room first.
        const QSize decoration = frame.size() - window_.size();
        window_.resize(window_.size().boundedTo(room.size() - decoration));
        window_.move(PlaceOnScreen(frame.topLeft(), window_.size() + decoration, room));
    }

    QWidget& window_;
    QTimer look_;
    int looks_ = 0;
    bool framed_ = false;
};

// The user's runtime directory, else a folder of the user's own under /tmp.
std::string SlotFolder() {
    if (std::string runtime = TesterRuntimeFolder(); !runtime.empty())
        return runtime;
    return "/tmp/zorva-tester-" + std::to_string(getuid());
}

constexpr int kWindowSlots = 16;

} // namespace

void KeepFrameOnItsScreen(QWidget& window) {
    new TFrameKeeper(window);
}

TWindowSlot::TWindowSlot() {
    const std::string folder = SlotFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    for (int slot = 0; slot < kWindowSlots; ++slot) {
        const std::string path = folder + "/window-" + std::to_string(slot) + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            number_ = slot;
            return;
        }
        ::close(fd);
    }
}

TWindowSlot::~TWindowSlot() {
    if (fd_ >= 0)
        ::close(fd_);
}
