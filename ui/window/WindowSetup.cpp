// The setups in the window: a file opened is checked whole, what it would change is shown,
// and only Apply sends it; its limits then narrow the supply fields and name it in the
// title; its power-up and power-down run from the Target menu, each step in the event log.
#include "link/SetupApply.h"
#include "link/SetupFile.h"
#include "link/SetupWrite.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryChart.h"
#include "ui/history/HistoryWindow.h"
#include "ui/setups/RecentSetups.h"
#include "ui/setups/SetupPreview.h"
#include "ui/window/TForm1.h"
#include "ui/window/ToolTips.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>

namespace {

const QString kSetupFilter = QStringLiteral("Setups (*.toml);;All files (*)");

// Joins without a trailing line break; an empty list gives an empty string.
QString Lines(const std::vector<std::string>& lines) {
    QStringList joined;
    for (const std::string& line : lines)
        joined << QString::fromStdString(line);
    return joined.join(u'\n');
}

} // namespace

// Adds to the File menu it is given and puts the Target menu on menuBar_, so the menu bar and
// recentSetups_ must both exist before this runs.
void TForm1::BuildSetupMenus(QMenu* file) {
    QAction* open = file->addAction(QStringLiteral("&Open setup..."), this, &TForm1::OpenSetup);
    open->setObjectName(QStringLiteral("ActionOpenSetup"));
    saveSetupAction_ =
        file->addAction(QStringLiteral("Save setup &as..."), this, &TForm1::SaveSetupAs);
    saveSetupAction_->setObjectName(QStringLiteral("ActionSaveSetup"));
    recentMenu_ = file->addMenu(QStringLiteral("Recent se&tups"));
    recentMenu_->setObjectName(QStringLiteral("MenuRecentSetups"));
    file->addSeparator();

    // Next to File: the setup's own commands.
    QMenu* target = menuBar_->addMenu(QStringLiteral("T&arget"));
    target->setObjectName(QStringLiteral("MenuTarget"));
    powerUpAction_ = target->addAction(QStringLiteral("Power &up"), this, &TForm1::PowerUpTarget);
    powerUpAction_->setObjectName(QStringLiteral("ActionPowerUp"));
    powerUpAction_->setShortcut(QKeySequence(Qt::Key_F7));
    powerDownAction_ =
        target->addAction(QStringLiteral("Power &down"), this, &TForm1::PowerDownTarget);
    powerDownAction_->setObjectName(QStringLiteral("ActionPowerDown"));
    powerDownAction_->setShortcut(QKeySequence(Qt::Key_F8));
    // Has to come last: it dereferences the two power actions and the recent menu made above.
    UpdateSetupActions();
}

// Brings the menus in line with setup_ and the recent list, and so must run after either changes.
// The power commands are enabled only while a setup is open.
void TForm1::UpdateSetupActions() {
    powerUpAction_->setEnabled(setup_.has_value());
    powerDownAction_->setEnabled(setup_.has_value());
    // The entries are rebuilt from nothing, otherwise each run would add the whole list again.
    recentMenu_->clear();
    for (const std::string& path : recentSetups_->Paths()) {
        const QString shown = QString::fromStdString(path);
        // The path is captured by value because the entry outlives this loop and the list may have
        // changed by the time it is clicked.
        recentMenu_->addAction(shown, this, [this, path] { OpenSetupFile(path); });
    }
    recentMenu_->setEnabled(!recentSetups_->Paths().empty());
}

void TForm1::OpenSetup() {
    const QString path = AskFileToOpen(this, QStringLiteral("Open setup"), kSetupFilter);
    if (!path.isEmpty())
        OpenSetupFile(path.toStdString());
}

// True only when the operator agreed and the whole setup was applied. False covers a file that did
// not load, a declined preview and a partial application; in the last case the setup is
// nevertheless adopted.
bool TForm1::OpenSetupFile(const std::string& path) {
    const TSetupLoad load = LoadSetupFile(path);
    if (!load.setup) {
        ShowMessage(QStringLiteral("The setup %1 was not applied; nothing was sent:\n%2")
                        .arg(QString::fromStdString(path), Lines(load.errors)));
        return false;
    }
    const TSetup& setup = *load.setup;
    // Listed once the file has loaded but before the question, so a declined setup stays easy to
    // reopen while an unreadable one never enters the list.
    recentSetups_->Add(path);
    UpdateSetupActions();
    if (!AskToApplySetup(this, setup, SetupChanges(bench_.State(), setup)))
        return false;
    // Ahead of ApplySetup, so that events told while it runs can already use this setup's pin
    // names. AdoptSetup repeats the call for the path that comes from saving.
    events_.NamePins(setup);
    // A separate object, so the previous limits in setupLimits_ stay alive until ApplySetup has
    // returned.
    auto limits = std::make_unique<TSetupLimits>(setup);
    // The operator gets the reason of the last refusal, as the event log tells it.
    bench_.ForgetRefusal();
    const bool applied = ApplySetup(bench_, setup, *limits);
    // With the old refusal forgotten above, an empty result here means that nothing was refused,
    // and a failure is then reported as a failed write.
    const std::optional<TRefusal> refusal = bench_.LastRefusal();
    const std::string refused = refusal ? "refused: " + refusal->reason : std::string();
    // Moved before AdoptSetup, which reads setupLimits_. Moving the pointer leaves the limits at
    // the same address. This happens even after a partial application.
    setupLimits_ = std::move(limits);
    AdoptSetup(setup);
    if (!applied)
        ShowMessage(QStringLiteral("The setup \"%1\" was applied only in part: %2")
                        .arg(QString::fromStdString(setup.name),
                             refused.empty() ? QStringLiteral("a write failed")
                                             : QString::fromStdString(refused)));
    return applied;
}

// Its limits are the bench's now: the fields, tooltips and title follow them.
void TForm1::AdoptSetup(const TSetup& setup) {
    setup_ = setup;
    events_.NamePins(setup);
    // Both maxima come from the limits object and not from the setup itself, so setupLimits_ must
    // already belong to this setup.
    ui.SpinEditVDD->SetMaxValue(setupLimits_->HighestMillivolts(TSupply::Vdd));
    ui.SpinEditVpp->SetMaxValue(setupLimits_->HighestMillivolts(TSupply::Vpp));
    SetSetupToolTips(ui, &*setup_);
    // A level typed above a limit is refused in the limit's own words, naming the setup.
    for (const auto& [edit, supply] : {std::pair{ui.SpinEditVDD, TSupply::Vdd},
                                       std::pair{ui.SpinEditVpp, TSupply::Vpp}})
        edit->SetLimitReason([this, supply = supply](int millivolts) {
            // The bench is asked anew for each value, so the answer follows the limits in force at
            // that moment. No refusal gives an empty text.
            const std::optional<TRefusal> refusal =
                bench_.Refusal(SupplyLevelSetting(supply), millivolts);
            return refusal ? QString::fromStdString(refusal->reason) : QString();
        });
    // The array has eight lanes and the loop fills kPinCount of them, so kPinCount must not exceed
    // eight.
    std::array<QString, 8> laneNames;
    for (int pin = 0; pin < kPinCount; ++pin)
        laneNames[pin] = QString::fromStdString(PinLabel(setup, pin));
    history_->Chart().SetLaneNames(laneNames);
    ShowTitle();
    UpdateSetupActions();
}

// Writes the bench's present state as a setup file and, once that has succeeded, makes it the open
// setup. A cancelled dialog or a failed write leaves the open setup, its limits and the recent
// list as they were.
void TForm1::SaveSetupAs() {
    const QString path =
        AskFileToWrite(this, QStringLiteral("Save setup as"), QStringLiteral("setup.toml"),
                       kSetupFilter);
    if (path.isEmpty())
        return;
    TSetup base = setup_.value_or(TSetup{});
    // Only a setup made from nothing is named after its file: "board.v2.toml" gives "board.v2", as
    // just the last suffix is dropped. An open setup keeps its own name under any file name.
    if (!setup_)
        base.name = QFileInfo(path).completeBaseName().toStdString();
    const TSetup saved = SetupOfBench(bench_.State(), std::move(base));
    const std::string text = SetupToml(saved);
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // before that leaves an existing file intact. A short write counts as a failure too.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !out.commit()) {
        ShowMessage(QStringLiteral("Cannot save the setup to %1: %2").arg(path, out.errorString()));
        return;
    }
    events_.Tell(TEventKind::Note,
                 QStringLiteral("setup \"%1\" saved to %2")
                     .arg(QString::fromStdString(saved.name), path));
    recentSetups_->Add(path.toStdString());
    // The bench stands as the file says, within the same limits: it is the open setup now.
    auto limits = std::make_unique<TSetupLimits>(saved);
    // The bench gets the new pointer before the assignment below frees the old limits; in the
    // reverse order it would be left holding a pointer to a deleted object.
    bench_.SetLimits(limits.get());
    setupLimits_ = std::move(limits);
    AdoptSetup(saved);
}

namespace {

// A wait that keeps the window painting; a shutdown during it ends the sequence.
TWaitFunction WindowWait(const TBench& bench) {
    // The bench is captured by reference and must outlive the returned function; here it is used
    // only within one PowerUp or PowerDown call.
    return [&bench](uint32_t ms) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
        // User input is held back, not lost: clicks and keys are delivered after the wait, so no
        // command can start in the middle of a sequence. Timers and painting go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Tested after the loop ends, so a shutdown early in a wait stops the sequence only when
        // that wait is over.
        return !bench.ShutDownDone();
    };
}

} // namespace

// The menu entry is disabled without a setup, but the guard also protects the dereference for
// direct callers. Only a sequence that did not complete brings up a message.
void TForm1::PowerUpTarget() {
    if (!setup_)
        return;
    const TSequenceOutcome outcome = PowerUp(bench_, *setup_, WindowWait(bench_));
    if (!outcome.completed)
        ShowMessage(QStringLiteral("Power up stopped: %1")
                        .arg(QString::fromStdString(outcome.stopped)));
}

void TForm1::PowerDownTarget() {
    if (!setup_)
        return;
    const TSequenceOutcome outcome = PowerDown(bench_, *setup_, WindowWait(bench_));
    if (!outcome.completed)
        ShowMessage(QStringLiteral("Power down stopped: %1")
                        .arg(QString::fromStdString(outcome.stopped)));
}

// Does nothing when the recent list is empty. Agreeing here only starts OpenSetupFile, which
// reports a file that no longer loads and asks again before applying.
void TForm1::OfferLastSetup() {
    if (recentSetups_->Paths().empty())
        return;
    // A copy: opening it reorders the list.
    const std::string last = recentSetups_->Paths().front();
    if (AskToConfirm(this, QStringLiteral("Open the last setup"),
                     QStringLiteral("Open the setup %1 again? Its changes are shown before "
                                    "anything is sent.")
                         .arg(QString::fromStdString(last))))
        OpenSetupFile(last);
}
