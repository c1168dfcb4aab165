#pragma once
// A fixed zone two hours east of UTC with no daylight saving, for as long as this lives,
// so that local times are known to the letter; the caller's TZ comes back afterwards.
#include <string>

class TFixedTimeZone {
  public:
    TFixedTimeZone();
    ~TFixedTimeZone();
    TFixedTimeZone(const TFixedTimeZone&) = delete;
    TFixedTimeZone& operator=(const TFixedTimeZone&) = delete;

  private:
    std::string saved_;
    bool hadZone_ = false;
};
