// The scripted session as a plain program, for runs under memory checkers: the
// window created as the program creates it, every step of the session, the shutdown.
// Exits with 1 when a message box would have appeared or the programmer was not left
// released and unpowered.
#include "Session.h"

#include "sim/ZorvaSim.h"
#include "ui/dialogs/MessageBox.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int messages = 0;
    SetMessageFunction([&messages](const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
    });
    zsim_reset();
    ApplySessionPinInputs();

    std::unique_ptr<TForm1> form;
    for (const TStep& step : SessionSteps()) {
        if (step.action) {
            step.action(*form);
            continue;
        }
        form.reset(CreateForm1());
        // The steps make every tick; a slow run must not add its own.
        form->Timer1->setInterval(std::numeric_limits<int>::max());
    }
    const bool released = zsim_vdd_on() == 0 && zsim_vpp_on() == 0 && zsim_pin_drive(0) == 0;
    const bool ranAway = WaveLoopRanAway();
    form.reset();
    SetMessageFunction({});
    std::printf("session: %zu steps, %d messages%s%s\n", SessionSteps().size(), messages,
                released ? "" : ", programmer not released", ranAway ? ", wave loop ran away" : "");
    return messages == 0 && released && !ranAway ? 0 : 1;
}
