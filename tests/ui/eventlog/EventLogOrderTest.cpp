// The event log in the order of the wire: each change is a line just before the write
// that carries it (the interlock, the waves, the self-test's switch-offs), read against
// the simulator's trace.
#include "Backend.h"
#include "SimTrace.h"
#include "WindowFixture.h"

#include "sim/ZorvaSim.h"
#include "ui/dialogs/Questions.h"
#include "ui/selftest/SelfTestDialog.h"

#include <QTimer>

#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

TLines HexLines(const TWrites& writes) {
    TLines lines;
    for (const TWrite& write : writes)
        lines.push_back(Hex(write));
    return lines;
}

TLines Join(std::initializer_list<TLines> parts) {
    TLines all;
    for (const TLines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class UiEventLogOrder : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        QObject::connect(&Form().Events(), &TEventFeed::Happened, &Form(),
                         [this](const TTesterEvent& event) {
                             if (event.kind != TEventKind::Reading)
                                 lines_.push_back({event.text.toStdString(), SimTraceMark()});
                         });
    }
    void TearDown() override {
        SetConfirmFunction({});
        TWindowFixture::TearDown();
    }

    struct TRunMark {
        size_t trace;
        size_t lines;
    };
    TRunMark MarkRun() const { return {SimTraceMark(), lines_.size()}; }

    // The log's lines and the writes since the mark, one line each, in the order they
    // happened: a write as its bytes ("21 80 80 89 94").
    TLines Timeline(TRunMark mark) const {
        TLines timeline;
        size_t next = mark.lines;
        const auto linesUpTo = [&](size_t traceEvent) {
            for (; next < lines_.size() && lines_[next].traceMark <= traceEvent; ++next)
                timeline.push_back(lines_[next].text);
        };
        const size_t end = SimTraceMark();
        for (size_t traceEvent = mark.trace; traceEvent < end; ++traceEvent) {
            linesUpTo(traceEvent);
            if (SimEventIsWrite(traceEvent))
                timeline.push_back(Hex(SimEventBytes(traceEvent)));
        }
        linesUpTo(SIZE_MAX);
        return timeline;
    }

  private:
    struct TToldLine {
        std::string text;
        size_t traceMark;
    };
    std::vector<TToldLine> lines_;
};

// VPP on releases P first; driving P switches VPP off first: the lines say it in that order.
TEST_F(UiEventLogOrder, InterlockIsToldInTheOrderOfTheWire) {
    TForm1& form = Form();
    Choose(form.ui.ComboBoxP, 2);
    TRunMark mark = MarkRun();
    form.ui.CheckVpp->click();
    EXPECT_EQ(Timeline(mark),
              Join({{"pin P not driven (Z): VPP on at 5000 mV", "20", "E0"},
                    HexLines({kVppDac5000mV, kSupplyPause}),
                    {"VPP on at 5000 mV"},
                    HexLines({kVppOnWord})}));

    mark = MarkRun();
    Choose(form.ui.ComboBoxP, 2);
    EXPECT_EQ(Timeline(mark), Join({{"VPP switched off: pin P driven to 1"},
                                    HexLines({kVppOff, kVppOff, kSupplyPause}),
                                    {"pin P driven to 1", "20", "E3"}}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

// The waves switch VPP off at the write that does it, before the first burst.
TEST_F(UiEventLogOrder, WavesSwitchVppOffAtItsWrite) {
    TForm1& form = Form();
    form.ui.CheckVpp->click();
    const TRunMark mark = MarkRun();
    QTimer::singleShot(0, &form, [&form] { form.ui.CheckWaves->click(); });
    form.ui.CheckWaves->click();
    const TLines timeline = Timeline(mark);
    const TLines start = Join({{"VPP switched off: waves started"},
                               HexLines({kVppOff, kVppOff, kSupplyPause}),
                               {"waves started"},
                               HexLines({kLowBurst, kTickPause, kHighBurst, kTickPause})});
    ASSERT_GE(timeline.size(), start.size());
    EXPECT_EQ(TLines(timeline.begin(), timeline.begin() + static_cast<long>(start.size())), start);
    // Stopped between cycles: then the release of every pin and each pair's level.
    const TLines end = Join({{"waves stopped"},
                             HexLines({kAllZBurstBytes}),
                             {"20", "C0", "20", "D0", "20", "E0", "20", "F0"}});
    ASSERT_GE(timeline.size(), start.size() + end.size());
    EXPECT_EQ(TLines(timeline.end() - static_cast<long>(end.size()), timeline.end()), end);
    EXPECT_FALSE(form.ui.CheckVpp->isChecked());
    EXPECT_EQ(TakeMessages(), Messages{});
}

// Every supply the self-test switches off is told just before the power word that does it.
TEST_F(UiEventLogOrder, SelfTestSwitchOffsAreToldAtTheirWrites) {
    SetConfirmFunction([](const QString&) { return true; });
    const TRunMark mark = MarkRun();
    Form().RunSelfTestDialog();
    ASSERT_NE(Form().SelfTestWindow(), nullptr);
    const TLines timeline = Timeline(mark);
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.front(), "self-test started");
    EXPECT_EQ(timeline.back(), "self-test passed");
    const TLines vdd{"VDD switched off: self-test", Hex(kVddOff)};
    const TLines vpp{"VPP switched off: self-test", Hex(kVppOff)};
    const TLines both{"VDD switched off: self-test", Hex(kAllPowerOff)};
    int switchOffs = 0;
    for (size_t i = 0; i < timeline.size(); ++i) {
        if (timeline[i].find("switched off") == std::string::npos)
            continue;
        ++switchOffs;
        ASSERT_LT(i + 1, timeline.size());
        const TLines pair{timeline[i], timeline[i + 1]};
        EXPECT_TRUE(pair == vdd || pair == vpp || pair == both)
            << timeline[i] << " is followed by " << timeline[i + 1];
    }
    EXPECT_EQ(switchOffs, 3) << "VDD after its steps, VPP after its steps, VDD at the end";
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace
