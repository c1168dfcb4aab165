#pragma once
// The window opened on the simulator's programmer, ready for operator actions, with
// the writes that the pin, supply, LED and wave handlers make.
#include "Expected.h"
#include "FormFixture.h"

#include "sim/ZorvaSim.h"

#include <QComboBox>
#include <QTimer>

#include <string>
#include <vector>

using Messages = std::vector<std::string>;


// An operator's pick from the list, which the combo reports (a change by program
// does not).
inline void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class TControlsFixture : public TFormFixture {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        NewForm();
    }

    // A fresh simulator and window. Polling is stopped, so that only the handlers
    // under test write; tests that want the poll run it themselves.
    void NewForm() {
        zsim_reset();
        CreateForm();
        Form().Timer1->stop();
        TakeMessages();
        mark_ = Mark();
    }

    size_t mark_ = 0;
};
