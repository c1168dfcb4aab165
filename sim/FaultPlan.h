#pragma once
// Failures armed by tests: the Nth write failed or shortened, the next call of an
// entry point failed.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace zsim {

enum class WriteFault { None, Fail, Shorten };

class FaultPlan {
  public:
    // Counted from now; the next write is number 1. 0 arms nothing.
    void FailWrite(unsigned nth);
    void ShortenWrite(unsigned nth);
    // Counts one write and tells what happens to it.
    WriteFault NextWrite();

    void FailNext(std::string_view entryPoint) { failNext_.emplace(entryPoint); }
    // True once for an armed entry point, then disarmed.
    bool TakeFailNext(std::string_view entryPoint);

  private:
    uint64_t writes_ = 0;
    std::set<uint64_t> failWrites_;
    std::set<uint64_t> shortWrites_;
    std::set<std::string, std::less<>> failNext_;
};

} // namespace zsim
