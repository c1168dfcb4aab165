// Which message the operator gets for each way the programmer can fail; the words are
// link's (OperatorTexts). The bench has closed a failed connection before it tells the
// failure, so every box that can appear while polling runs is shown with the connection
// closed and no poll tick runs under it.
#include "link/OperatorTexts.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/window/TForm1.h"

void TForm1::ReportLinkFailure(TLinkFailure failure) {
    ShowMessage(QLatin1String(LinkFailureText(failure)));
}

// The bring-up's own failures are told while the device is still open, then closed.
void TForm1::ReportOpenFailure(TOpenStatus status, const std::string& why) {
    if (status == TOpenStatus::Opened)
        return;
    ShowMessage(QLatin1String(OpenFailureText(status)));
    if (status == TOpenStatus::ConfigurationFailed || status == TOpenStatus::ResetFailed)
        CloseDevice(why);
}
