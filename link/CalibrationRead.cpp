#include "link/CalibrationRead.h"

#include "bridge/BridgeIo.h"

namespace {
// A failed query only makes the wait longer: the reply may still arrive.
constexpr TQueueWait kCalibrationWait{kCalibrationTimeoutMs, 5, false};
} // namespace

bool ReadCalibration(TCalibration& calibration, FT_HANDLE handle) {
    const auto request = CalibrationRequest();
    if (!WriteAll(handle, request.data(), kCalibrationRequestLength))
        return false;
    if (!WaitForQueuedBytes(handle, kCalibrationReplyLength, kCalibrationWait))
        return false;
    uint8_t reply[kCalibrationReplyLength]{};
    if (!ReadAll(handle, reply, kCalibrationReplyLength))
        return false;
    return DecodeCalibrationReply(reply, calibration);
}
