#pragma once
// One poll's bridge round trip (the status request written, the queue asked, the reply
// read) on the simulator linked into this process, over its modelled USB timing: the
// floor of any front end's round trip for a reading.
// Median microseconds of that many polls after a warm-up.
double InProcessPollUs(int roundTrips, int warmUp);
