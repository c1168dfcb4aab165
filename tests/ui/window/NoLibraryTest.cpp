// A machine without FTDI's D2XX library: this test binary carries no D2XX simulator,
// and the loader's search path does not lead to one. libftdi then serves the bridge, on
// the stand-in libusb linked here, so the outcome does not depend on this machine's USB.
#include "sim/ZorvaSim.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/window/TForm1.h"

#include <QTimer>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class UiNoD2xx : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"libftd2xx.so", "liblin_ftd2xx.so"}) {
            if (void* library = dlopen(name, RTLD_NOW)) {
                dlclose(library);
                GTEST_SKIP() << name << " is installed on this machine";
            }
        }
        zsim_unset_environment();
        zsim_reset();
    }
    void TearDown() override { zsim_reset(); }

    // The window as the program starts it; the messages it showed.
    std::vector<std::string> Start() {
        std::vector<std::string> messages;
        SetMessageFunction([&](const QString& text) { messages.push_back(text.toStdString()); });
        form_.reset(CreateForm1());
        SetMessageFunction({});
        return messages;
    }

    std::unique_ptr<TForm1> form_;
};

// Neither D2XX nor libftdi usable (libusb finds no USB subsystem).
TEST_F(UiNoD2xx, NoUsableBridgeTellsAndStaysNotConnected) {
    zsim_fail_next("libusb_init");
    EXPECT_EQ(Start(), std::vector<std::string>{"Cannot load ftd2xx.dll library"});
    EXPECT_EQ(form_->ui.StaticTextSN->text(), "ZORVA SN: Not connected");
    EXPECT_FALSE(form_->Programmer().IsOpen());
    EXPECT_FALSE(form_->Timer1->isActive());
}

TEST_F(UiNoD2xx, LibftdiServesTheProgrammer) {
    EXPECT_EQ(Start(), std::vector<std::string>{});
    EXPECT_EQ(form_->ui.StaticTextSN->text(), "ZORVA SN: 041234");
    EXPECT_TRUE(form_->Programmer().IsOpen());
    EXPECT_TRUE(form_->Timer1->isActive());
}

} // namespace
