#include "resources/FpgaImage.h"
#include "ui/QuitSignals.h"
#include "ui/ShownReport.h"
#include "ui/TForm1.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    RegisterFpgaImage();
    ReportFirstShowWhenAsked(app);
    // The open sequence runs inside CreateForm1, before the window is first shown.
    std::unique_ptr<TForm1> form(CreateForm1());
    TQuitSignals quitSignals(form.get());
    form->show();
    const int result = app.exec();
    ReleaseBridgeLibraryAtExit(form->Programmer());
    return result;
}
