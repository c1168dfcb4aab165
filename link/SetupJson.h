#pragma once
// A bench's settings and a whole setup as JSON, in the words the shell's commands take
// ("z", "0", "1"; "none", "down", "up"; the LED's colour).
#include "link/BenchEvent.h"
#include "link/Json.h"
#include "link/Setup.h"

// {"vdd":{"on":true,"mv":3300},"vpp":{...},"led":"none","pins":{"D":{"level":"z","pull":"up"},...}}
TJson BenchStateJson(const TBenchState& state);
// {"name":...,"note":...,"settings":{...},"pin_names":{"P":"MCLR"},"limits":{...},
//  "fpga_image":{"path":...,"crc32":"2144DF1C"} or null,"power_up":[...],"power_down":[...]}
// with each step in the event log's words.
TJson SetupJson(const TSetup& setup);
