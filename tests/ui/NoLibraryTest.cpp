// A machine without the bridge library: this test binary does not carry the simulator,
// and the loader's search path does not lead to one.
#include "ui/MessageBox.h"
#include "ui/TForm1.h"

#include <QTimer>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(UiNoLibrary, StartTellsAndStaysNotConnected) {
    for (const char* name : {"libftd2xx.so", "liblin_ftd2xx.so"}) {
        if (void* library = dlopen(name, RTLD_NOW)) {
            dlclose(library);
            GTEST_SKIP() << name << " is installed on this machine";
        }
    }
    std::vector<std::string> messages;
    SetMessageFunction([&](const QString& text) { messages.push_back(text.toStdString()); });
    std::unique_ptr<TForm1> form(CreateForm1());
    SetMessageFunction({});
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot load ftd2xx.dll library"});
    EXPECT_EQ(form->ui.StaticTextSN->text(), "ZORVA SN: Not connected");
    EXPECT_FALSE(form->Programmer().IsOpen());
    EXPECT_FALSE(form->Timer1->isActive());
}

} // namespace
