#pragma once
// What may be set, checked before anything is written. The programmer's own ranges always
// hold; a target's limits (a setup's: the highest VDD it may see, pins never to be driven)
// narrow them further, through the same question.
#include "link/BenchEvent.h"

#include <optional>

class TBenchLimits {
  public:
    virtual ~TBenchLimits() = default;
    // Why setting the value is refused with the bench as it stands (the reason names the
    // limit); nothing when it is allowed.
    virtual std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                          int32_t value) const = 0;
};

// The programmer's own: the supply ranges, the pins it has, the codes it knows.
class TProgrammerRanges : public TBenchLimits {
  public:
    std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                  int32_t value) const override;
};
