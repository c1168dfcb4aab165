#pragma once
// How long what crosses the bus would take on USB 2.0 high speed, for benchmarks;
// off unless ZORVA_SIM_USB_TIMING asks for it. A bulk transfer moves up to 13
// packets of 512 bytes per 125 us microframe and takes at least one; an OUT transfer
// lasts at least as long as the MPSSE engine clocking out its data; a short IN packet
// leaves the chip only once its latency timer has run out after the packet before.
// Control requests cost nothing here.
#include <chrono>
#include <cstddef>

namespace zsim {

enum class TimingMode {
    Off,
    Sleep, // each call takes its modelled time
    Count, // the modelled time is only added up, on a clock of its own
};

class UsbTiming {
  public:
    // Starts the model's clock afresh.
    void Configure(TimingMode mode);
    bool On() const { return mode_ != TimingMode::Off; }

    // An OUT transfer of count bytes whose clocked-out data takes mpsse.
    void Out(size_t count, std::chrono::nanoseconds mpsse);
    // An IN transfer of packets packets; the last one is short when endsShort.
    // lastInPacket is the chip's, moved to when this transfer's last packet left.
    void In(size_t packets, bool endsShort, std::chrono::milliseconds latency,
            std::chrono::nanoseconds& lastInPacket);

    // The time the model has taken since Configure.
    std::chrono::nanoseconds Modelled() const { return modelled_; }

  private:
    std::chrono::nanoseconds Now() const;
    void WaitUntil(std::chrono::nanoseconds when);

    TimingMode mode_ = TimingMode::Off;
    std::chrono::steady_clock::time_point origin_{};
    std::chrono::nanoseconds countClock_{0};
    std::chrono::nanoseconds modelled_{0};
};

// The bus time of a transfer of that many packets.
std::chrono::nanoseconds BusTime(size_t packets);

} // namespace zsim
