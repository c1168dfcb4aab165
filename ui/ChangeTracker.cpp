/*
 * Compares a new snapshot of the settings with told_, the state last told, and sends the
 * differences to the feed. causes_ is a stack of scopes: what changed so far is told under the
 * innermost cause before a scope is added, renamed or removed. Start has to run first, or the
 * first comparison is made with default settings.
 */
#include "ui/ChangeTracker.h"

#include <QStringList>

#include <utility>

TChangeTracker::TChangeTracker(TEventFeed& feed, TSnapshot snapshot)
    : feed_(feed), snapshot_(std::move(snapshot)) {}

void TChangeTracker::Start() {
    told_ = snapshot_();
}

void TChangeTracker::BeginOperatorAction(std::optional<TSettingKey> own, const QString& action) {
    const TWindowSettings now = snapshot_();
    // What changed before this action is older than it, and not the operator's.
    TellChanges(now, own);
    // TellChanges left out the operator's own setting; it is looked up here against the old told_,
    // which may therefore move on only afterwards.
    QStringList words;
    if (own)
        for (const TSettingChange& change : SettingChanges(told_, now, TChangedBy::Operator))
            if (change.key == *own)
                words << change.words;
    told_ = now;
    if (words.isEmpty())
        words << action;
    for (const QString& word : words)
        feed_.Tell(TEventKind::OperatorChange, word);
    // The words just told become the cause of whatever the window changes until End.
    causes_.push_back(words.join(QStringLiteral(", ")));
}

void TChangeTracker::BeginWindowAction(const QString& cause) {
    Flush();
    causes_.push_back(cause);
}

void TChangeTracker::SetCause(const QString& cause) {
    // Told before the cause is replaced, so earlier changes keep the old reason.
    Flush();
    if (!causes_.empty())
        causes_.back() = cause;
}

void TChangeTracker::Flush() {
    const TWindowSettings now = snapshot_();
    TellChanges(now, std::nullopt);
    told_ = now;
}

void TChangeTracker::End() {
    Flush();
    if (!causes_.empty())
        causes_.pop_back();
}

QString TChangeTracker::Cause() const {
    return causes_.empty() ? QString() : causes_.back();
}

void TChangeTracker::TellChanges(const TWindowSettings& now, std::optional<TSettingKey> skip) {
    if (now == told_)
        return;
    // Outside every scope only a caller that went round the controls' events changed a
    // setting: that is the operator's side, never the window's.
    if (causes_.empty()) {
        for (const TSettingChange& change : SettingChanges(told_, now, TChangedBy::Operator))
            if (!skip || !(change.key == *skip))
                feed_.Tell(TEventKind::OperatorChange, change.words);
        return;
    }
    for (const TSettingChange& change : SettingChanges(told_, now, TChangedBy::Window))
        if (!skip || !(change.key == *skip))
            feed_.Tell(TEventKind::AutomaticChange,
                       change.words + QStringLiteral(": ") + causes_.back());
}
