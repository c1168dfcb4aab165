#pragma once
// Who changed which setting, and why. The window's handlers change its settings in
// nested runs (an operator's pick of P runs the interlock, which switches VPP off); the
// tracker compares snapshots of the settings at the edges of each cause and tells the
// feed the operator's own change first, then every change the window made because of
// it, as "what: why" ("VPP switched off: pin P driven to 1").
//
// A cause is a scope: the operator's action on one setting, or the window's own doing
// (a status poll, a Reload, the connection closing, the self-test). Changes found when a
// scope begins belong to the scope around it, except the operator's own; changes found
// when it ends belong to it.
#include "ui/EventFeed.h"
#include "ui/SettingChanges.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TChangeTracker {
public:
    using TSnapshot = std::function<TWindowSettings()>;

    TChangeTracker(TEventFeed& feed, TSnapshot snapshot);
    // The settings as they stand are known; changes are told from here on.
    void Start();

    // The operator changed `own` (nothing: a command such as Reload, named by `action`).
    void BeginOperatorAction(std::optional<TSettingKey> own, const QString& action);
    // The window acts on its own, for this reason.
    void BeginWindowAction(const QString& cause);
    // The reason of the innermost scope, learnt late (a poll finds a fault report).
    void SetCause(const QString& cause);
    // Tells what changed since the last look, as the innermost scope's doing.
    void Flush();
    void End();

    // The innermost scope's reason; empty outside every scope.
    QString Cause() const;

private:
    // Everything that differs from what was told, but the skipped setting.
    void TellChanges(const TWindowSettings& now, std::optional<TSettingKey> skip);

    TEventFeed& feed_;
    TSnapshot snapshot_;
    TWindowSettings told_;
    std::vector<QString> causes_;
};

// A scope that ends when it goes out of scope; an empty one does nothing.
class TChangeScope {
public:
    TChangeScope() = default;
    explicit TChangeScope(TChangeTracker& tracker) : tracker_(&tracker) {}
    ~TChangeScope() {
        if (tracker_)
            tracker_->End();
    }
    TChangeScope(const TChangeScope&) = delete;
    TChangeScope& operator=(const TChangeScope&) = delete;

private:
    TChangeTracker* tracker_ = nullptr;
};
