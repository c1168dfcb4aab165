/*
 * Puts the facts handed in into one text and shows it in a dialog that does not block the caller.
 * ShowAboutBox gets its text from AboutText, which puts words in place of the empty fields.
 */
#include "ui/dialogs/About.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString OrElse(const QString& text, const char* otherwise) {
    return text.isEmpty() ? QLatin1String(otherwise) : text;
}

// The window's label shows the serial's last six hex digits; where the whole serial is
// shown, the operator learns that both are the same programmer.
QString SerialWithLabel(const QString& serial) {
    // An empty or differently shaped serial comes back unchanged, so OrElse can still turn the
    // empty one into "not connected". "A6041234" has eight characters and is explained as "ZORVA
    // SN: 041234".
    if (!serial.startsWith(QLatin1String("A6")) || serial.size() != 8)
        return serial;
    return QStringLiteral("%1 (the window's \"ZORVA SN: %2\" is this serial without its "
                          "leading A6)")
        .arg(serial, serial.mid(2));
}

} // namespace

QString AboutText(const TAboutFacts& facts) {
    // All the values go in through one arg call, so a "%2" inside a value is not taken for a
    // placeholder.
    return QStringLiteral("ZORVA tester %1\n"
                          "Built %2\n"
                          "Bridge: %3\n"
                          "FPGA image: %4\n"
                          "Programmer: %5\n"
                          "Licence: %6")
        .arg(facts.version, facts.buildDate, OrElse(facts.backend, "none loaded yet"),
             OrElse(facts.image, "none chosen yet"), OrElse(SerialWithLabel(facts.serial), "not connected"),
             QLatin1String(kLicenceText));
}

QDialog* ShowAboutBox(QWidget* parent, const TAboutFacts& facts) {
    auto* box = new QDialog(parent);
    box->setObjectName(QStringLiteral("AboutBox"));
    // Closing the box deletes it, so a caller must not use the returned pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About ZORVA tester"));
    auto* text = new QLabel(AboutText(facts), box);
    text->setObjectName(QStringLiteral("AboutText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(text);
    layout->addWidget(buttons);
    box->open();
    return box;
}
