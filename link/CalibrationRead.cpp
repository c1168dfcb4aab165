#include "link/CalibrationRead.h"

#include "bridge/BridgeIo.h"
#include "bridge/BridgeLibrary.h"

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
    DWORD read = 0;
    if (bridge::FT_Read(handle, reply, kCalibrationReplyLength, &read) != FT_OK ||
        read < kCalibrationReplyLength)
        return false;
    return DecodeCalibrationReply(reply, calibration);
}
