#include "ui/dialogs/Questions.h"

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

} // namespace

bool AskToConfirm(QWidget* parent, const QString& title, const QString& text) {
    if (ConfirmFunction())
        return ConfirmFunction()(text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

QString AskFileToWrite(QWidget* parent, const QString& title, const QString& suggestedName,
                       const QString& filter) {
    if (FileFunction())
        return FileFunction()(title);
    return QFileDialog::getSaveFileName(parent, title, suggestedName, filter);
}

QString AskFileToOpen(QWidget* parent, const QString& title, const QString& filter) {
    if (OpenFunction())
        return OpenFunction()(title);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

TConfirmFunction SetConfirmFunction(TConfirmFunction confirm) {
    return std::exchange(ConfirmFunction(), std::move(confirm));
}

TFileFunction SetFileToWriteFunction(TFileFunction choose) {
    return std::exchange(FileFunction(), std::move(choose));
}

TFileFunction SetFileToOpenFunction(TFileFunction choose) {
    return std::exchange(OpenFunction(), std::move(choose));
}
