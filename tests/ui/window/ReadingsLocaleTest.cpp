// The readings as the program shows them when started in a German environment: the
// application object sets the C library's locale from the environment, and Qt reads it
// too. Run by ctest with LC_ALL, or LC_NUMERIC alone, set to de_DE.UTF-8.
#include "ControlsFixture.h"

#include <QLocale>

#include <clocale>

namespace {

using UiReadingsLocale = TControlsFixture;

TEST_F(UiReadingsLocale, ReadingsCarryOneGermanSeparator) {
    // A missing locale fails here: tools/install-deps.sh generates it.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    ASSERT_EQ(QLocale().decimalPoint(), ",");

    Form().ui.SpinEditVpp->SetValue(12000);
    Form().ui.CheckVDD->click();
    Form().ui.CheckVpp->click();
    for (int tick = 0; tick < 3 && Form().ui.StaticTextReadCVPP->text() == "CVPP:"; ++tick)
        Tick();
    EXPECT_EQ(Form().ui.StaticTextReadVDD->text().toStdString(), "VDD: 3,00 V");
    EXPECT_EQ(Form().ui.StaticTextReadVPP->text().toStdString(), "VPP: 12,00 V");
    EXPECT_EQ(Form().ui.StaticTextReadCVPP->text().toStdString(), "CVPP: 2,00 mA");
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace
