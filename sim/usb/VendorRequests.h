#pragma once
// The FTDI vendor requests on the control endpoint, answered as the chip answers
// them, and the names the trace gives them.
#include "UsbObjects.h"

#include <cstdint>

namespace zsim {

struct ControlSetup {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

// "control set_bitmode", ...; "control other" for what the chip does not know.
const char* ControlEventName(uint8_t requestType, uint8_t request);

// The length of the data stage, or LIBUSB_ERROR_PIPE for a request the chip stalls
// (unknown, wrong direction, or a bit mode it does not have). data holds length bytes.
int AnswerControl(Device& device, const ControlSetup& setup, uint8_t* data);

} // namespace zsim
