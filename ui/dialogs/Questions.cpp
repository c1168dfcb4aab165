/*
 * Asks the operator to confirm something or to name a file, through a replacement function if one
 * is set and through a Qt dialog otherwise. Each question has its own slot, a function static that
 * starts empty, and an empty slot is what selects the dialog. The dialogs are modal and hold up
 * the caller until they are answered.
 */
#include "ui/dialogs/Questions.h"

#include "ui/widgets/WindowPlacement.h"

#include <QFileDialog>
#include <QMessageBox>

#include <utility>

namespace {

TConfirmFunction& ConfirmFunction() {
    static TConfirmFunction confirm;
    return confirm;
}

TFileFunction& FileFunction() {
    static TFileFunction choose;
    return choose;
}

TFileFunction& OpenFunction() {
    static TFileFunction choose;
    return choose;
}

// Opened at a size in points, the file chooser would put its buttons off a small screen at
// a large scale.
QString ChooseFile(QWidget* parent, const QString& title, const QString& suggestedName,
                   const QString& filter, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, suggestedName, filter);
    dialog.setAcceptMode(mode);
    // A file to open must exist already; a name to write may be new.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // Both calls must come before exec, which does not return until the dialog is closed.
    KeepOnItsScreen(dialog);
    KeepFrameOnItsScreen(dialog);
    // A cancelled dialog and an accepted one without a file both give the empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool AskToConfirm(QWidget* parent, const QString& title, const QString& text) {
    // A replacement gets the text alone, without the parent or the title.
    if (ConfirmFunction())
        return ConfirmFunction()(text);
    // Cancel is the default button, so a hasty Enter does not confirm. Escape or closing the box
    // also counts as Cancel and gives false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

QString AskFileToWrite(QWidget* parent, const QString& title, const QString& suggestedName,
                       const QString& filter) {
    if (FileFunction())
        return FileFunction()(title);
    return ChooseFile(parent, title, suggestedName, filter, QFileDialog::AcceptSave);
}

QString AskFileToOpen(QWidget* parent, const QString& title, const QString& filter) {
    if (OpenFunction())
        return OpenFunction()(title);
    return ChooseFile(parent, title, QString(), filter, QFileDialog::AcceptOpen);
}

TConfirmFunction SetConfirmFunction(TConfirmFunction confirm) {
    // The function handed back may be empty; setting it again restores the earlier state in either
    // case.
    return std::exchange(ConfirmFunction(), std::move(confirm));
}

TFileFunction SetFileToWriteFunction(TFileFunction choose) {
    return std::exchange(FileFunction(), std::move(choose));
}

TFileFunction SetFileToOpenFunction(TFileFunction choose) {
    return std::exchange(OpenFunction(), std::move(choose));
}
