// The instrument's connections without sockets or a programmer: who controls the bench,
// when the watchdog and the idle limit fire (on a clock the test moves), and what each
// connection's queue and status registers then hold.
#include "cli/scpi/ScpiInstrument.h"
#include "cli/CliBench.h"
#include "link/QuitSignals.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class ScpiInstrument : public ::testing::Test {
  protected:
    ScpiInstrument()
        : instrument_(
              held_, Config(), signals_, [](uint32_t) { return true; }, [this] { return now_; }) {
        instrument_.Connect(1, "127.0.0.1:1001");
        instrument_.Connect(2, "127.0.0.1:1002");
    }

    static TScpiConfig Config() {
        TScpiConfig config;
        config.watchdogMs = 2000;
        config.idleMs = 60'000;
        config.maxLineLength = 64;
        return config;
    }

    std::string Ask(int id, const std::string& line) {
        std::string reply = instrument_.Input(id, line + "\n");
        if (!reply.empty())
            reply.pop_back();
        return reply;
    }

    const TQuitSignalPipe signals_;
    TCliBench held_{"zorva-cli serve", false};
    TScpiInstrument::TTime now_{};
    TScpiInstrument instrument_;
};

TEST_F(ScpiInstrument, TheFirstToChangeControlsAndTheOthersMayOnlyAsk) {
    EXPECT_EQ(Ask(1, "SYST:LOCK?;:LED RED;:SYST:LOCK?"), "0;1");
    EXPECT_EQ(Ask(2, "LED NONE;LED?;:SYST:LOCK?"), "RED;0");
    EXPECT_EQ(Ask(2, "SYST:ERR?"),
              "-203,\"Command protected;the bench is controlled by 127.0.0.1:1001\"");
    EXPECT_EQ(Ask(2, "SYST:LOCK;:SYST:ERR?"),
              "-203,\"Command protected;the bench is controlled by 127.0.0.1:1001\"");
    // Giving up control releases the bench and frees it.
    EXPECT_EQ(Ask(2, "SYST:UNL;:LED?"), "RED"); // not the controller: nothing happens
    EXPECT_EQ(Ask(1, "SYST:UNL;:LED?;:SYST:LOCK?"), "NONE;0");
    EXPECT_EQ(Ask(2, "LED YELL;LED?;:SYST:LOCK?"), "YELLOW;1");
    // The controller's disconnect releases too; the other one then takes over.
    instrument_.Disconnect(2, "closed the connection");
    EXPECT_EQ(Ask(1, "LED?;:LED RED;:SYST:LOCK?;:SYST:ERR?"), "NONE;1;0,\"No error\"");
}

TEST_F(ScpiInstrument, AUnitContinuesThePathOfTheOneBeforeIt) {
    EXPECT_EQ(Ask(1, "SOUR:VDD 3.3;VPP 12;:SOUR:VDD?;VPP?"), "3.300;12.000");
    EXPECT_EQ(Ask(1, "OUTP1:VDD?;:SOUR1:VDD?;:SYST:ERR?"), "0;3.300;0,\"No error\"");
    EXPECT_EQ(Ask(1, "SOUR:VDD 3;OUTP:VDD?;:SYST:ERR?"),
              "-113,\"Undefined header;SOUR:OUTP:VDD?\"");
}

TEST_F(ScpiInstrument, TheWatchdogFiresAtItsTimeAndOnlyForTheController) {
    EXPECT_EQ(Ask(1, "LED RED;:SYST:WDOG 500 ms;WDOG?"), "0.500");
    EXPECT_EQ(instrument_.NextCheck(), now_ + 500ms);
    now_ += 499ms;
    EXPECT_EQ(Ask(2, "LED?"), "RED"); // another connection's questions feed nobody's watchdog
    EXPECT_TRUE(instrument_.Check().empty());
    EXPECT_EQ(Ask(1, "SYST:LOCK?"), "1");
    EXPECT_EQ(instrument_.NextCheck(), now_ + 500ms); // any line feeds the watchdog
    now_ += 500ms;
    EXPECT_TRUE(instrument_.Check().empty());
    EXPECT_EQ(Ask(2, "LED?"), "NONE");
    EXPECT_EQ(Ask(1, "SYST:LOCK?;:SYST:ERR?;ERR?"),
              "0;204,\"Watchdog expired;released and off\";0,\"No error\"");
    // Its value stays for the next control; the server's default comes back with DEF.
    EXPECT_EQ(Ask(1, "SYST:WDOG DEF;WDOG?;WDOG MIN;WDOG?;WDOG MAX;WDOG?"), "2.000;0.100;3600.000");
    EXPECT_EQ(Ask(1, "SYST:WDOG 0.09;:SYST:ERR?"),
              "-222,\"Data out of range;the watchdog takes 0.100 to 3600.000 s, not 0.09\"");
}

TEST_F(ScpiInstrument, AnIdleConnectionIsClosedAndAControllerReleasedFirst) {
    EXPECT_EQ(Ask(1, "SYST:WDOG 3600;:LED RED;:SYST:LOCK?"), "1");
    now_ += 30s;
    EXPECT_EQ(Ask(2, "*OPC?"), "1");
    now_ += 30s;
    EXPECT_EQ(instrument_.Check(), std::vector<int>{1});
    EXPECT_EQ(instrument_.Connections(), 1u);
    EXPECT_EQ(Ask(2, "LED?"), "NONE");
    now_ += 60s;
    EXPECT_EQ(instrument_.Check(), std::vector<int>{2});
    EXPECT_EQ(instrument_.NextCheck(), TScpiInstrument::TTime::max());
}

TEST_F(ScpiInstrument, LinesAreBoundedAndEachConnectionKeepsItsOwnQueue) {
    EXPECT_EQ(instrument_.Input(1, std::string(100, 'A')), "");
    EXPECT_EQ(Ask(1, "MORE;*OPC?"), ""); // the end of the dropped line
    EXPECT_EQ(Ask(1, "*OPC?;SYST:ERR?;ERR?"),
              "1;-363,\"Input buffer overrun;a line is at most 64 bytes\";0,\"No error\"");
    // Pieces of a line are joined however they come.
    EXPECT_EQ(instrument_.Input(2, "*ID"), "");
    EXPECT_EQ(instrument_.Input(1, "FOO\n"), "");
    EXPECT_EQ(instrument_.Input(2, "N?;*ESR?\n").substr(0, 6), "ZORVA,");
    // The overrun (a device error, 8) and FOO (a command error, 32), until read.
    EXPECT_EQ(Ask(1, "*ESR?;*ESR?;SYST:ERR:COUN?"), "40;0;1");
    EXPECT_EQ(Ask(2, "SYST:ERR:COUN?"), "0");
    for (int i = 0; i < 20; ++i)
        Ask(2, "BAD");
    EXPECT_EQ(Ask(2, "SYST:ERR:COUN?"), "16");
    EXPECT_EQ(Ask(1, "SYST:ERR:COUN?"), "1");
}

} // namespace
