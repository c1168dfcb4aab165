/*
 * Passes each message to one replaceable function, which is the modal box until SetMessageFunction
 * puts another in its place.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace {

void ShowModalBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

std::function<void(const QString&)>& MessageFunction() {
    // Built at the first call, so it is ready even for code that runs during static
    // initialisation.
    static std::function<void(const QString&)> show = ShowModalBox;
    return show;
}

} // namespace

void ShowMessage(const QString& text) {
    MessageFunction()(text);
}

std::function<void(const QString&)> SetMessageFunction(std::function<void(const QString&)> show) {
    return std::exchange(MessageFunction(), show ? std::move(show) : ShowModalBox);
}
