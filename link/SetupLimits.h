#pragma once
// A setup's limits as rules of the bench: TBench::SetLimits takes them, and every front
// end then obeys them. A limit lowered below a supply's level switches the supply off and
// brings its level down to the limit (off first: the target never sees the old level
// again, nor any level between it and the limit); a pin driven against the limits is
// released; the waves stop when they would drive a pin that is never to be driven.
#include "link/BenchLimits.h"
#include "link/Setup.h"

#include <string>

class TSetupLimits : public TBenchLimits {
  public:
    explicit TSetupLimits(const TSetup& setup);

    std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                  int32_t value) const override;
    std::vector<TLimitFix> Comply(const TBenchState& state) const override;

    // The highest level a front end's field should offer.
    int32_t HighestMillivolts(TSupply supply) const;

  private:
    // "the setup \"PIC16 3V3\" limit of 3600 mV"
    std::string LimitWords(TSupply supply) const;
    // "pin T (OSC1) is never driven in the setup \"PIC16 3V3\""
    std::string NeverDrivenWords(int pin) const;
    // "the setup \"PIC16 3V3\" lets only D C be driven while VPP is on"
    std::string DrivenWithVppWords() const;
    std::optional<int> PinDrivenAgainstVpp(const TBenchState& state) const;
    std::optional<int> NeverDrivenPin() const;

    TSetup setup_;
};
