// Which message the operator gets for each way the programmer can fail. Every box
// that can appear while polling runs is shown once the connection is closed, so no
// poll tick runs under it.
#include "ui/MessageBox.h"
#include "ui/TForm1.h"

void TForm1::LinkFailed(TLinkFailure failure) {
    NoteLinkFailure(failure);
    if (failure == TLinkFailure::NotOpen) {
        ShowMessage(QStringLiteral("Programmer not opened (configured)!"));
        return;
    }
    ReportCommunicationError();
}

void TForm1::ReportCommunicationError() {
    CloseDevice();
    ShowMessage(QStringLiteral("Communication error!"));
}

// The bring-up's own failures are told while the device is still open, then closed.
void TForm1::ReportOpenFailure(TOpenStatus status) {
    switch (status) {
    case TOpenStatus::Opened:
        return;
    case TOpenStatus::NoLibrary:
        ShowMessage(QStringLiteral("Cannot load ftd2xx.dll library"));
        return;
    case TOpenStatus::SeveralProgrammers:
        ShowMessage(QStringLiteral("Connect only one ZORVA programmer!"));
        return;
    case TOpenStatus::NotFound:
        ShowMessage(QStringLiteral("OpenDevice: Open failed"));
        return;
    case TOpenStatus::ConfigurationFailed:
        ShowMessage(QStringLiteral("OpenDevice: ZORVA configuration failed"));
        break;
    case TOpenStatus::ResetFailed:
        ShowMessage(QStringLiteral("OpenDevice: ZORVA communication error"));
        break;
    }
    CloseDevice();
}
