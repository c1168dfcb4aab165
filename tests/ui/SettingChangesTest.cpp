// The window's settings in words, as the event log tells their changes.
#include "ui/SettingChanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TKind = TSettingKey::TKind;

// One change to default settings and the words expected for it, once as made by the operator and
// once as made by the window itself.
struct TCase {
    const char* name;
    std::function<void(TWindowSettings&)> change;
    std::vector<std::string> byOperator;
    std::vector<std::string> byWindow;
};

// Keeps the order of the changes, so a comparison with a list checks their order as well as their
// wording.
std::vector<std::string> Words(const std::vector<TSettingChange>& changes) {
    std::vector<std::string> words;
    for (const TSettingChange& change : changes)
        words.push_back(change.words.toStdString());
    return words;
}

TEST(UiSettingChanges, EachSettingInWords) {
    const TCase cases[] = {
        {"nothing", [](TWindowSettings&) {}, {}, {}},
        {"vdd on", [](TWindowSettings& s) { s.bench.vddOn = true; },
         {"VDD on at 3000 mV"}, {"VDD switched on at 3000 mV"}},
        {"vpp level",
         [](TWindowSettings& s) { s.bench.vppMillivolts = 12000; },
         {"VPP 12000 mV"}, {"VPP 12000 mV"}},
        {"levels",
         [](TWindowSettings& s) {
             // Index 0 is pin D, 1 is C, 6 is S and 7 is T. Pin 7 is set before pin 6 here, yet S
             // is expected before T: the order told follows the pin index, not the order of
             // assignment.
             s.bench.pins[0].drive = kDriveHigh;
             s.bench.pins[1].drive = kDriveLow;
             s.bench.pins[7].pull = kPullUp;
             s.bench.pins[6].pull = kPullDown;
         },
         {"pin D driven to 1", "pin C driven to 0", "pin S pull-down", "pin T pull-up"},
         {"pin D driven to 1", "pin C driven to 0", "pin S pull-down", "pin T pull-up"}},
        {"led and waves",
         [](TWindowSettings& s) {
             s.led = 1;
             s.waves = true;
         },
         {"LED yellow", "waves started"}, {"LED yellow", "waves started"}},
    };
    for (const TCase& c : cases) {
        // Both sides start as default settings, so just what the case touches can differ. That is
        // why switching VDD on tells 3000 mV, the default level, though the case sets no level.
        TWindowSettings after;
        c.change(after);
        // The source alters the words of a supply being switched: "VDD on" for the operator, "VDD
        // switched on" for the window. The other cases expect the same words from both.
        EXPECT_EQ(Words(SettingChanges({}, after, TChangedBy::Operator)), c.byOperator) << c.name;
        EXPECT_EQ(Words(SettingChanges({}, after, TChangedBy::Window)), c.byWindow) << c.name;
    }
}

// Goes the other way, from changed settings back to the defaults. The VPP level is told (9000 back
// to 5000 mV) even though VPP is switched off in the same step, and pin 4 gives two changes, one
// for its level and one for its pull.
TEST(UiSettingChanges, BackToTheStartAndWhichSetting) {
    TWindowSettings before;
    before.bench.vddOn = true;
    before.bench.vppOn = true;
    before.bench.vppMillivolts = 9000;
    before.bench.pins[4] = {kDriveHigh, kPullUp};
    before.led = 2;
    before.waves = true;
    const std::vector<TSettingChange> changes =
        SettingChanges(before, TWindowSettings{}, TChangedBy::Window);
    EXPECT_EQ(Words(changes),
              (std::vector<std::string>{"VDD switched off", "VPP switched off", "VPP 5000 mV",
                                        "pin P not driven (Z)", "pin P no pull", "LED none",
                                        "waves stopped"}));
    // In the same order as the words above, so entry i names the setting that text i tells of. The
    // pin keys carry the pin's index as well.
    const std::vector<TSettingKey> keys{{TKind::Vdd},         {TKind::Vpp},
                                        {TKind::VppLevel},    {TKind::PinLevel, 4},
                                        {TKind::PinPull, 4},  {TKind::Led},
                                        {TKind::Waves}};
    // Must stop the test on a mismatch, since the loop below indexes the changes by the number of
    // keys.
    ASSERT_EQ(changes.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(changes[i].key == keys[i]) << i;
}

} // namespace
