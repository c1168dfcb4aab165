#pragma once
// A recording as a Value Change Dump (IEEE 1364 VCD, read by GTKWave, logic simulators
// and sigrok-cli -I vcd): the pins as one-bit wires at their real times in milliseconds
// from the start ($date holds the start; time 0 has every value unknown until the first
// sample), 'x' where nothing was read; VDD, VPP (V) and
// CVPP (mA) as real variables ("nan" where there is no value); the events as two string
// variables, "fault" and "change" (spaces written as '_'), as GTKWave reads them.
//
// Written as it goes: each sample (or event) goes out in one write, whole, so a file cut
// off by a crash ends with the last sample written. Close adds the time of the end, so
// that the last sample, too, lasts until then.
#include "link/LineFile.h"
#include "link/RecordingSample.h"

#include <cstdint>
#include <string>

class TVcdWriter {
  public:
    // Replaces the file with the header. False when it cannot be written (Error says why).
    // buffered (an export, not a recording that must survive a crash): written in large
    // pieces, the last at Close.
    bool Open(const std::string& path, const TRecordingChannels& channels, int64_t startUnixMs,
              bool buffered = false);
    // In time order; one earlier than the last written takes the last's time.
    bool Add(const TRecordingSample& sample);
    bool AddEvent(const TRecordingEvent& event);
    bool Close(int64_t endUnixMs);
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Error() const { return file_.Error(); }
    // Empty while the file is still at its path (see TLineFile::Vanished).
    std::string Vanished() const { return file_.Vanished(); }

  private:
    // "#t\n" when t is later than the last time written, and t.
    std::string TimeMark(int64_t unixMs);
    // The block (whole lines, no last newline), now or, buffered, with the next ones.
    bool Write(const std::string& block);
    void AppendTimeMark(std::string& out, int64_t unixMs);

    TLineFile file_;
    int64_t startUnixMs_ = 0;
    int64_t lastTime_ = -1;
    TRecordingSample last_;
    bool buffered_ = false;
    std::string pending_;
    std::string block_;
};

// A VCD real value's text: the shortest that reads back as the same float, with '.'
// whatever the locale; "nan", "inf", "-inf".
std::string VcdRealText(float value);
