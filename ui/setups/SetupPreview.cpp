/*
 * Asks the operator whether to apply a setup and returns the answer as a bool. AskToApplySetup
 * either calls the function installed by SetApplySetupFunction or runs a TSetupPreview, whose text
 * comes from Intro and SetupChangeLines. Nothing here sends a change or sets a limit: that is left
 * to the caller.
 */
#include "ui/setups/SetupPreview.h"

#include "ui/widgets/WindowPlacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// One function for the whole program, built on first use. It is returned by reference so that the
// setter below can replace it; while it is empty, the dialog is shown.
TApplySetupFunction& ApplyFunction() {
    static TApplySetupFunction ask;
    return ask;
}

QString Intro(const TSetup& setup, size_t changes) {
    const QString name = QString::fromStdString(setup.name);
    if (changes == 0)
        return QStringLiteral("The bench already stands as the setup \"%1\" has it: applying "
                              "sends nothing and sets its limits.")
            .arg(name);
    return QStringLiteral("Applying the setup \"%1\" sets its limits and sends these %2 "
                          "changes, in this order:")
        .arg(name)
        .arg(changes);
}

} // namespace

// Only pin levels and pulls go through WithPinName; the words of the other kinds are used as they
// are. A reason, where there is one, follows in brackets.
QStringList SetupChangeLines(const TSetup& setup, const std::vector<TSetupChange>& changes) {
    using TKind = TBenchSetting::TKind;
    QStringList lines;
    for (const TSetupChange& change : changes) {
        const TKind kind = change.setting.kind;
        QString line = QString::fromStdString(
            kind == TKind::PinLevel || kind == TKind::PinPull
                ? WithPinName(setup, change.setting.pin, change.words)
                : change.words);
        if (!change.why.empty())
            line += QStringLiteral(" (%1)").arg(QString::fromStdString(change.why));
        lines << line;
    }
    return lines;
}

TSetupPreview::TSetupPreview(const TSetup& setup, const std::vector<TSetupChange>& changes,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SetupPreview"));
    setWindowTitle(QStringLiteral("Apply setup - ZORVA tester"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Intro(setup, changes.size()), this);
    intro->setObjectName(QStringLiteral("SetupPreviewIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    if (!setup.note.empty()) {
        auto* note = new QLabel(QString::fromStdString(setup.note), this);
        note->setObjectName(QStringLiteral("SetupPreviewNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("SetupPreviewChanges"));
    list_->addItems(SetupChangeLines(setup, changes));
    // With no changes the intro says so, and Apply stays available because the limits are still to
    // be set.
    list_->setVisible(!changes.empty());
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    // Enter must not send anything by itself.
    apply_->setAutoDefault(false);
    // Cancel takes both the default and the focus, so Enter right after opening rejects, as Escape
    // does.
    cancel_->setDefault(true);
    cancel_->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 360);
    // At a large scale on a small screen the buttons must stay within reach.
    KeepOnItsScreen(*this);
    KeepFrameOnItsScreen(*this);
}

// An installed function answers in place of the dialog, which is then not built at all. Otherwise
// the call blocks until the dialog closes, and Cancel, Escape or closing the window gives false.
bool AskToApplySetup(QWidget* parent, const TSetup& setup,
                     const std::vector<TSetupChange>& changes) {
    if (ApplyFunction())
        return ApplyFunction()(setup, changes);
    TSetupPreview preview(setup, changes, parent);
    return preview.exec() == QDialog::Accepted;
}

TApplySetupFunction SetApplySetupFunction(TApplySetupFunction ask) {
    return std::exchange(ApplyFunction(), std::move(ask));
}
