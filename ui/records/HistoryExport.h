#pragma once
// File > Export history...: what the History holds (its samples and markers) written to
// a recording file other tools open, the format by the name's ending: a sigrok session
// file (.sr), a VCD (.vcd) or a CSV record (.csv, the columns of Record readings; fault
// markers as fault rows, changes not kept).
#include "link/RecordingSample.h"
#include "ui/history/History.h"

#include <string>

// Empty when the whole history was written; else why not ("path: reason").
std::string ExportHistory(const THistory& history, const std::string& path,
                          const TRecordingChannels& channels, const std::string& serial);

TRecordingSample RecordingSampleOf(const THistorySample& sample);
TRecordingEvent RecordingEventOf(const THistoryMarker& marker);
