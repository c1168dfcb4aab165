// Noise on the status exchange: stray bytes, a reply in pieces, a lost reply, an extra
// reply. The poller gives up a reply it cannot read as it stands and asks again, and
// never shows readings taken from bytes that are not one whole reply.
#include "FormFixture.h"
#include "Backend.h"
#include "ExpectedBytes.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"

#include <QAbstractButton>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using TLevels = std::array<int, 8>;
// The levels before the noise, and the ones a fresh reply shows after it.
constexpr TLevels kLevelsBefore{1, 0, 1, 1, 0, 1, 0, 0};
constexpr TLevels kLevelsAfter{0, 1, 0, 0, 1, 0, 1, 1};
// What VDD at 3300 mV, VPP at 12000 mV and the VPP load of 2 mA read back as.
const std::vector<std::string> kSupplyLabels{"Button: not pressed ", "VDD: 3.30 V", "VPP: 12.00 V",
                                             "CVPP: 2.00 mA"};
// pressed, other readings.
const std::vector<uint8_t> kForeignReply{0x0F, 0x0F, 0x10, 0x03, 0x35, 0x03, 0x68, 0x02, 0x72};
constexpr uint8_t kStrayByte = 0x0F;
constexpr uint8_t kSilentMode = 0x00; // the FPGA hears nothing outside FIFO mode
constexpr uint8_t kFifoMode = 0x40;

class ReliabilityPollNoise : public TFormFixture {
  protected:
    // Supplies on, one clean reply shown, then the outside levels changed.
    void Prepare() {
        zsim_reset();
        SetLevels(kLevelsBefore);
        CreateForm();
        Form().Timer1->stop(); // the test makes every tick
        Form().ui.SpinEditVDD->SetValue(3300);
        Form().ui.CheckVDD->click();
        Form().ui.SpinEditVpp->SetValue(12000);
        Form().ui.CheckVpp->click();
        Tick();
        ASSERT_EQ(Labels(), Expected(kLevelsBefore));
        SetLevels(kLevelsAfter);
        ASSERT_TRUE(TakeMessages().empty());
    }

    static void SetLevels(const TLevels& levels) {
        for (int pin = 0; pin < 8; ++pin)
            zsim_set_pin_input(pin, levels[static_cast<size_t>(pin)]);
    }

    static std::vector<std::string> Expected(const TLevels& levels) {
        std::vector<std::string> labels;
        for (int pin = 0; pin < 8; ++pin)
            labels.push_back(std::string("Pin ") + "DCILPRST"[pin] + ": " +
                             (levels[static_cast<size_t>(pin)] ? "1" : "0"));
        labels.insert(labels.end(), kSupplyLabels.begin(), kSupplyLabels.end());
        return labels;
    }

    std::vector<std::string> Labels() {
        const Ui::TForm1& ui = Form().ui;
        std::vector<std::string> labels;
        for (QLabel* label :
             {ui.StaticTextD, ui.StaticTextC, ui.StaticTextI, ui.StaticTextL, ui.StaticTextP,
              ui.StaticTextR, ui.StaticTextS, ui.StaticTextT, ui.StaticTextButton,
              ui.StaticTextReadVDD, ui.StaticTextReadVPP, ui.StaticTextReadCVPP})
            labels.push_back(label->text().toStdString());
        return labels;
    }

  public:
    // The programmer stops or starts hearing the command stream.
    void SetBitMode(uint8_t mode) {
        zsim_set_bit_mode(mode);
    }
};

struct TNoiseCase {
    const char* name;
    std::function<void(ReliabilityPollNoise&)> beforeFirstTick;
    std::function<void(ReliabilityPollNoise&)> afterFirstTick;
    // One word per tick: 'R' when it writes a request, '.' when not; then 'B' when it
    // shows the levels from before the noise, 'A' when it shows a fresh reply.
    std::vector<std::string> ticks;
    // The noise comes after the first tick while the reply is still in pieces, which
    // needs a backend that gathers a split reply over several queue queries.
    bool betweenPieces = false;
};

// A reply in this many pieces, gathered by the queue queries of the ticks that follow
// its request: the request and the levels from before until the last piece is in.
std::vector<std::string> TicksForReplyIn(int pieces) {
    const int ticks = QueueQueriesForReplyIn(pieces);
    std::vector<std::string> words;
    for (int t = 0; t < ticks; ++t)
        words.push_back(std::string(t == 0 ? "R" : ".") + (t + 1 == ticks ? "A" : "B"));
    return words;
}

void AddStray(const std::vector<uint8_t>& bytes) {
    zsim_add_stray_bytes(bytes.data(), bytes.size());
}

TEST_F(ReliabilityPollNoise, RecoversAndShowsOnlyWholeReplies) {
    const std::vector<std::string> lostReplyTicks = {"RB", ".B", ".B", ".B", ".B", ".B",
                                                     ".B", ".B", ".B", ".B", "RA"};
    const TNoiseCase cases[] = {
        {"a stray byte before the request",
         [](auto&) { AddStray({kStrayByte}); },
         {},
         {"RB", "RA"}},
        {"a reply in three pieces",
         [](auto&) { zsim_split_next_reply(3); },
         {},
         TicksForReplyIn(3)},
        {"a stray byte while a reply comes in pieces",
         [](auto&) { zsim_split_next_reply(3); },
         [](auto&) { AddStray({kStrayByte}); },
         {"RB", ".B", ".B", "RA"},
         true},
        {"a whole foreign reply before the request",
         [](auto&) { AddStray(kForeignReply); },
         {},
         {"RB", "RA"}},
        {"a foreign reply while a reply comes in pieces",
         [](auto&) { zsim_split_next_reply(3); },
         [](auto&) { AddStray(kForeignReply); },
         {"RB", ".B", ".B", "RA"},
         true},
        {"a lost reply", [](auto& t) { t.SetBitMode(kSilentMode); },
         [](auto& t) { t.SetBitMode(kFifoMode); }, lostReplyTicks},
    };
    for (const TNoiseCase& c : cases) {
        if (c.betweenPieces && QueueQueriesForReplyIn(3) == 1)
            continue;
        SCOPED_TRACE(c.name);
        Prepare();
        if (HasFatalFailure())
            return;
        if (c.beforeFirstTick)
            c.beforeFirstTick(*this);
        for (size_t t = 0; t < c.ticks.size(); ++t) {
            SCOPED_TRACE("tick " + std::to_string(t + 1));
            const size_t mark = Mark();
            Tick();
            const std::string& want = c.ticks[t];
            EXPECT_EQ(WritesSince(mark), want[0] == 'R' ? TWrites{kStatusRequestBytes} : TWrites{});
            EXPECT_EQ(Labels(), Expected(want[1] == 'A' ? kLevelsAfter : kLevelsBefore));
            EXPECT_FALSE(Form().ui.StaticTextError->isVisible());
            if (t == 0 && c.afterFirstTick)
                c.afterFirstTick(*this);
        }
        EXPECT_TRUE(TakeMessages().empty());
        EXPECT_TRUE(Form().Programmer().IsOpen());
        EXPECT_EQ(Form().Programmer().StatusPending(), 0);
        EXPECT_EQ(zsim_queued_bytes(), 0u);
    }
}

} // namespace
