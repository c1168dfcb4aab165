#pragma once
// The simulator's default calibration block, spelled out: CVPP 20/720 raw for 0/100 mA,
// VDD 12/862 raw for 0/5 V, VPP 8/968 raw for 0/20 V, VDD DAC 40/3440 and VPP DAC
// 25/3785 codes for 0 V and full scale.
#include "link/Calibration.h"

inline TCalibration SimulatorCalibration() {
    TCalibration c;
    c.CvppRaw0mA = 20;
    c.CvppRaw100mA = 720;
    c.VddRaw0V = 12;
    c.VddRaw5V = 862;
    c.VppRaw0V = 8;
    c.VppRaw20V = 968;
    c.VddDac0V = 40;
    c.VddDac5V = 3440;
    c.VppDac0V = 25;
    c.VppDac20V = 3785;
    return c;
}
