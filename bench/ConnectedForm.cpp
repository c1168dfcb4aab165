#include "ConnectedForm.h"

#include "BenchReport.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"
#include "ui/dialogs/MessageBox.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <unistd.h>

void UseOffscreenUnlessDisplayed() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

TConnectedForm::TConnectedForm() {
    // The simulator applies these at every reset; the benchmark wants its defaults.
    zsim_unset_environment();
    zsim_reset();
    // A private lock: another tester starting on this machine must not stretch a search.
    SetSearchLockName("zorva-bench-" + std::to_string(getpid()));
    SetMessageFunction([](const QString& text) { Fail("message box: " + text.toStdString()); });
    form_.reset(CreateForm1());
    RequirePolling("after start");
    form_->show();
    QCoreApplication::processEvents();
}

TConnectedForm::~TConnectedForm() {
    form_.reset();
    SetMessageFunction({});
    UnloadBridgeLibrary();
}

void TConnectedForm::RequirePolling(const char* when) {
    if (!form_->Programmer().IsOpen() || !form_->Timer1->isActive() || !zsim_fpga_configured())
        Fail(std::string("the tester is not polling a configured programmer ") + when);
}
