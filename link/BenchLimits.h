#pragma once
// What may be set, checked before anything is written. The programmer's own ranges always
// hold; a target's limits (a setup's: the highest VDD it may see, pins never to be driven)
// narrow them further, through the same question.
#include "link/BenchEvent.h"

#include <optional>
#include <string>
#include <vector>

// A setting to change so that the bench keeps within limits set while it stood outside
// them, and why ("the setup \"PIC16 3V3\" limit of 3600 mV").
struct TLimitFix {
    TBenchSetting setting;
    int32_t value = 0;
    std::string why;
};

class TBenchLimits {
  public:
    virtual ~TBenchLimits() = default;
    // Why setting the value is refused with the bench as it stands (the reason names the
    // limit); nothing when it is allowed.
    virtual std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                          int32_t value) const = 0;
    // What to change, in order, when the limits take effect on the bench as it stands;
    // nothing when it is within them.
    virtual std::vector<TLimitFix> Comply(const TBenchState&) const { return {}; }
};

// The programmer's own: the supply ranges, the pins it has, the codes it knows.
class TProgrammerRanges : public TBenchLimits {
  public:
    std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                  int32_t value) const override;
};
