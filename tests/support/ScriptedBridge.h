#pragma once
// A bridge of the tests' own, installed in the entry-point table: it records every
// call with its bytes, answers writes from a script, and fails calls on demand.
// Its clock moves only when the code under test sleeps.
#include "bridge/BridgeLibrary.h"
#include "platform/Clock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using TByteVector = std::vector<uint8_t>;

struct TBridgeCall {
    std::string name;
    std::string args;  // the arguments that matter, and a query's answer
    TByteVector bytes; // what FT_Write was given
    FT_STATUS status = FT_OK;
    bool operator==(const TBridgeCall&) const = default;
};
void PrintTo(const TBridgeCall& call, std::ostream* out);

TBridgeCall ResetCall();
TBridgeCall SetBitModeCall(UCHAR mode);
TBridgeCall GetBitModeCall();
TBridgeCall QueueCall(DWORD queued);
TBridgeCall ReadCall(DWORD toRead);
TBridgeCall WriteCall(TByteVector bytes);

// What the device queues in reply to one exact write, after a delay in ms.
struct TAnswer {
    TByteVector bytes;
    uint32_t delayMs = 0;
};

inline constexpr FT_STATUS kIoError = 4;

class TScriptedBridge {
  public:
    // Installs itself and the clock; the destructor puts back what was there.
    explicit TScriptedBridge(uint32_t startTick = 0x00100000);
    ~TScriptedBridge();
    TScriptedBridge(const TScriptedBridge&) = delete;
    TScriptedBridge& operator=(const TScriptedBridge&) = delete;

    const FT_HANDLE handle = reinterpret_cast<FT_HANDLE>(uintptr_t{0x5A17});

    std::map<TByteVector, TAnswer> answers;
    std::deque<uint8_t> queue; // readable now
    UCHAR pins = 0x00;         // what FT_GetBitMode reports

    // The nth call (from 1) of an entry point returns kIoError and has no effect.
    void FailCall(const std::string& name, int nth) { failing_.insert({name, nth}); }
    // The nth FT_Read delivers one byte fewer than asked, with FT_OK.
    void ShortenRead(int nth) { shortReads_.insert(nth); }

    std::vector<TBridgeCall> calls;
    std::vector<uint32_t> sleeps;
    uint32_t now;

    // Queues bytes as if a write had been answered now.
    void Answer(const TAnswer& answer) { pending_.push_back({now + answer.delayMs, answer.bytes}); }

    // Used by the entry points and the clock hooks.
    FT_STATUS Record(TBridgeCall call, FT_HANDLE handle);
    void Deliver();
    bool ShortRead() const { return shortReads_.count(counts_.at("FT_Read")) != 0; }

  private:
    std::map<std::string, int> counts_;
    std::set<std::pair<std::string, int>> failing_;
    std::set<int> shortReads_;
    std::vector<std::pair<uint32_t, TByteVector>> pending_;
    TBridgeEntryPoints savedSlots_;
    TClockHooks savedClock_;
};
