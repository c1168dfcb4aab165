/*
 * Holds the points that tie raw readings and DAC codes to known currents and voltages, with the
 * request, decoding and conversions built on them. DecodeCalibrationReply has to fill a
 * TCalibration before its conversions mean anything.
 */
#pragma once
// The programmer's calibration points and the conversions through them.
#include <array>
#include <cstdint>

// Left at its zeros, both points of a raw reading coincide and its conversion gives NaN, while the
// DAC conversions give code 0 for ordinary voltages.
struct TCalibration {
    int32_t CvppRaw0mA = 0;
    int32_t CvppRaw100mA = 0;
    int32_t VddRaw0V = 0;
    int32_t VddRaw5V = 0;
    int32_t VppRaw0V = 0;
    int32_t VppRaw20V = 0;
    int32_t VddDac0V = 0;
    int32_t VddDac5V = 0;
    int32_t VppDac0V = 0;
    int32_t VppDac20V = 0;
};

// Both ends are included, so the block is 36 bytes long.
inline constexpr int kCalibrationFirstAddress = 32;
inline constexpr int kCalibrationLastAddress = 67;
inline constexpr int kCalibrationRequestLength = 216;
inline constexpr int kCalibrationReplyLength = 72;

std::array<uint8_t, kCalibrationRequestLength> CalibrationRequest();
// Fills calibration only when every pair of reply bytes is valid.
bool DecodeCalibrationReply(const uint8_t reply[kCalibrationReplyLength], TCalibration& calibration);

long double LinearMap(long double x1, long double y1, long double x2, long double y2, long double x);
int32_t ClampInt(int32_t lo, int32_t hi, int32_t value);

float CvppRawToMilliamps(const TCalibration& calibration, int32_t raw);
float VddRawToVolts(const TCalibration& calibration, int32_t raw);
float VppRawToVolts(const TCalibration& calibration, int32_t raw);
int32_t VddVoltsToDac(const TCalibration& calibration, float volts);
int32_t VppVoltsToDac(const TCalibration& calibration, float volts);
