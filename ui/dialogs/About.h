#pragma once
// Help -> About: what this tester is and what it talks to.
#include <QString>

class QDialog;
class QWidget;

struct TAboutFacts {
    QString version;
    QString buildDate;
    QString backend; // the bridge library in use; empty before one was loaded
    QString image;   // DescribeFpgaImage of the image last given; empty before one was chosen
    QString serial;  // "A6041234"; empty while not connected
};

// No licence has been granted for this program.
inline constexpr const char* kLicenceText = "All rights reserved.";

QString AboutText(const TAboutFacts& facts);
// Opens the box over the parent and returns at once; it closes itself.
QDialog* ShowAboutBox(QWidget* parent, const TAboutFacts& facts);
