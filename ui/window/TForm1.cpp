#include "ui/window/TForm1.h"

#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "ui/eventlog/EventLog.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/records/ReadingRecorder.h"
#include "ui/selftest/SelfTestDialog.h"
#include "ui/setups/RecentSetups.h"
#include "ui/window/TextRoom.h"
#include "ui/window/ToolTips.h"
#include "ui/widgets/WheelFocus.h"
#include "ui/widgets/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The layout's pixels are pixels of a screen with this resolution.
constexpr int kLayoutDpi = 120;
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 437;
constexpr int kFontPx = 14;
// Where the window first appears on the screen, if it fits there; screen coordinates
// are not scaled.
constexpr QPoint kWindowPosition{463, 251};
constexpr int kPollIntervalMs = 100;
// Between the furthest text and the right edge of the window or a panel, when a wider
// font than the layout's makes them grow.
constexpr int kTextMarginPx = 4;
// A check box's glyph and the gap to its caption, in layout pixels.
constexpr int kCheckGlyphPx = 13;
constexpr int kCheckSpacingPx = 3;
// The least the window shrinks to on a small screen; the controls scroll in it.
constexpr int kSmallestWindowPx = 200;

// Metric-compatible with the face the layout was drawn with; the default sans is wider
// and cuts the bottom warning line.
QString LayoutFontFamily() {
    const QString preferred = QStringLiteral("Liberation Sans");
    if (QFontDatabase::hasFamily(preferred))
        return preferred;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

int Scaled(int pixels, double factor) {
    return static_cast<int>(std::lround(pixels * factor));
}

double LayoutScale(const QWidget& form) {
    return form.logicalDpiY() / static_cast<double>(kLayoutDpi);
}

// Set before the controls exist, so each lays out its text once, in this font.
void SetLayoutFont(QWidget& form) {
    QFont font(LayoutFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(Scaled(kFontPx, LayoutScale(form)));
    form.setFont(font);
}

// Scales what the layout placed: the window's controls and the controls inside its
// plain panels, but not the inner parts of composite controls.
void ScaleChildren(QWidget* parent, double factor) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        child->setGeometry(Scaled(r.x(), factor), Scaled(r.y(), factor), Scaled(r.width(), factor),
                           Scaled(r.height(), factor));
        const QVariant fontPx = child->property("layoutFontPx");
        if (fontPx.isValid()) {
            QFont font = child->font();
            font.setPixelSize(Scaled(fontPx.toInt(), factor));
            child->setFont(font);
        }
        // The style draws its glyph at a fixed size; scaled with the layout, the
        // captions keep the room the layout gave them ("Generate waves" is the tightest).
        if (auto* box = qobject_cast<QCheckBox*>(child))
            box->setStyleSheet(QStringLiteral("QCheckBox { spacing: %1px; }"
                                              "QCheckBox::indicator { width: %2px; height: %2px; }")
                                   .arg(Scaled(kCheckSpacingPx, factor))
                                   .arg(Scaled(kCheckGlyphPx, factor)));
        if (child->metaObject() == &QFrame::staticMetaObject)
            ScaleChildren(child, factor);
    }
}

// A second tester opens this much further right and down than the first (up and left
// where the screen has no room for that), and so on.
constexpr QPoint kSlotOffset{32, 32};

// A window partly off the screen hides controls (a small screen, or a large scale).
void PlaceOnItsScreen(QWidget& window, int slot) {
    const QScreen* screen = QGuiApplication::screenAt(kWindowPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.move(kWindowPosition + slot * kSlotOffset);
        return;
    }
    const QSize size = window.frameGeometry().size();
    const QRect room = screen->availableGeometry();
    const QPoint first = PlaceOnScreen(kWindowPosition, size, room);
    QPoint wanted = first + slot * kSlotOffset;
    if (!room.contains(QRect(wanted, size)))
        wanted = first - slot * kSlotOffset;
    window.move(PlaceOnScreen(wanted, size, room));
}

} // namespace

TForm1::TForm1(TTesterOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      options_(std::move(options)), events_(bench_) {
    SetLayoutFont(*this);
    ui.setupUi(this);
    // The ranges the bench rules hold every front end to.
    ui.SpinEditVDD->SetMinValue(kVddMinMillivolts);
    ui.SpinEditVDD->SetMaxValue(kVddMaxMillivolts);
    ui.SpinEditVpp->SetMinValue(kVppMinMillivolts);
    ui.SpinEditVpp->SetMaxValue(kVppMaxMillivolts);
    ui.SpinEditVDD->SetLevelName(QStringLiteral("VDD"));
    ui.SpinEditVpp->SetLevelName(QStringLiteral("VPP"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kPollIntervalMs);
    WrapLayoutInScrollArea();
    ApplyLayoutScaling();
    recentSetups_ = std::make_unique<TRecentSetups>(RecentSetupsFile());
    BuildMenuBar();
    FitOnItsScreen();
    SetControlToolTips(ui);
    PlaceOnItsScreen(*this, slot_.Number());
    KeepFrameOnItsScreen(*this);
    TakeWheelOnlyWhenFocused(*this);
    SetMessageWindow(this);
    eventLog_ = new TEventLog(events_, EventLogPath(), this);
    recorder_ = new TReadingRecorder(events_, this);
    FollowWithHistory();
    // Shown once the poll tick that found the failure has returned: a modal box inside
    // the tick would run further ticks under it.
    connect(recorder_, &TReadingRecorder::Failed, this, [this](const QString& text) {
        UpdateRecordingActions();
        ShowMessage(text);
    }, Qt::QueuedConnection);
    AddMessageListener(this, [this](const QString& text) {
        events_.Tell(TEventKind::Message, QStringLiteral("message: ") + text);
    });
    for (TSpinEdit* edit : {ui.SpinEditVDD, ui.SpinEditVpp})
        connect(edit, &TSpinEdit::Refused, this, [this](const QString& why) {
            events_.Tell(TEventKind::Note, QStringLiteral("refused: ") + why);
        });
    ConnectEventHandlers();
    bench_.Subscribe([this](const TBenchEvent& event) { TakeBenchEvent(event); });
    BuildWaitingBar();
}

TForm1::~TForm1() {
    RemoveMessageListener(this);
    // The limits go before the bench does.
    bench_.SetLimits(nullptr);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ApplyLayoutScaling() {
    const double factor = LayoutScale(*this);
    ScaleChildren(clientArea_, factor);
    clientArea_->setFixedSize(Scaled(kClientWidth, factor), Scaled(kClientHeight, factor));
    clientArea_->setFixedWidth(MakeRoomForTexts(*clientArea_, Scaled(kTextMarginPx, factor)));
    clientScroll_->setGeometry(QRect(QPoint(0, 0), clientArea_->size()));
    setFixedSize(clientArea_->size());
}

// The layout's controls move, as the layout placed them, onto a client area in a scroll
// area: where the window cannot be as large as the layout (a small screen, a large
// scale), the operator scrolls to every control instead of losing some. Done before the
// scaling, whose fonts and style sheets a move would undo.
void TForm1::WrapLayoutInScrollArea() {
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Made inside the window, so the controls keep the window's font and palette.
    clientScroll_ = new QScrollArea(this);
    clientScroll_->setObjectName(QStringLiteral("ClientScroll"));
    clientArea_ = new QWidget(clientScroll_);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    for (QWidget* control : controls) {
        const bool hidden = control->isHidden();
        const QRect place = control->geometry();
        control->setParent(clientArea_);
        control->setGeometry(place);
        control->setHidden(hidden);
    }
    clientScroll_->setFrameShape(QFrame::NoFrame);
    clientScroll_->setWidget(clientArea_);
}

QWidget* TForm1::LayoutArea() const {
    return clientArea_;
}

// As large as the layout and the menu bar need; smaller where the screen is, with the
// controls scrolled in it.
void TForm1::FitOnItsScreen() {
    const QSize full = size();
    setMinimumSize(std::min(full.width(), kSmallestWindowPx), std::min(full.height(), kSmallestWindowPx));
    setMaximumSize(full);
    const QScreen* screen = QGuiApplication::screenAt(kWindowPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        resize(full.boundedTo(screen->availableGeometry().size()));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (menuBar_)
        menuBar_->setGeometry(0, 0, width(), menuBar_->height());
    if (clientScroll_)
        clientScroll_->setGeometry(ClientArea());
}

// The shutdown runs once, however many times the window is asked to close (a quit
// signal may arrive after the operator closed it inside the wave loop).
void TForm1::closeEvent(QCloseEvent* event) {
    // The self-test is cancelled first; it releases everything and then closes the window.
    if (selfTestRunning_) {
        closeAfterSelfTest_ = true;
        if (selfTestDialog_)
            selfTestDialog_->Cancel();
        event->ignore();
        return;
    }
    bool canClose = true;
    if (!bench_.ShutDownDone()) {
        const bool wasOpen = bench_.IsOpen();
        FormCloseQuery(this, canClose);
        const std::string why = CloseWhy();
        events_.Tell(TEventKind::WindowClosed,
                     QString::fromStdString(wasOpen ? ReleasedEverythingWords(why) : why));
        recorder_->Stop();
    }
    event->setAccepted(canClose);
}

TForm1* CreateForm1(TTesterOptions options) {
    Form1 = new TForm1(std::move(options));
    Form1->FormCreate(Form1);
    return Form1;
}
