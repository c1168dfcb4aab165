#include "link/SearchWait.h"
#include "ui/app/CommandLine.h"
#include "ui/app/QuitSignals.h"
#include "ui/app/ShownReport.h"
#include "ui/window/TForm1.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // Before the application object, which needs a display.
    const TCommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv), stdout, stderr);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    QApplication app(argc, argv);
    ReportFirstShowWhenAsked(app);
    // No box: the wait may come before the window is there, and ends by itself.
    SetSearchWaitNotice(
        [](const std::string& text) { std::fprintf(stderr, "zorva-tester: %s\n", text.c_str()); });
    // Before the window: a quit signal during the open sequence's messages ends the
    // program too.
    TQuitSignals quitSignals([] {
        if (Form1)
            Form1->close();
    });
    // The open sequence runs inside CreateForm1, before the window is first shown.
    std::unique_ptr<TForm1> form(CreateForm1(commandLine.options));
    int result = 0;
    if (!quitSignals.QuitRequested()) {
        form->show();
        // Once the window is there: the last setup is offered, never applied unasked.
        QTimer::singleShot(0, form.get(), [&form] { form->OfferLastSetup(); });
        result = app.exec();
    }
    CloseAtExit(form->Programmer());
    return result;
}
