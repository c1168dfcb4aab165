/*
 * Records an error both as a class bit in the event status register and as a queue entry, and
 * works out the status byte from the two when asked.
 */
#include "cli/scpi/ScpiSession.h"

void TScpiSession::Error(int code, std::string detail) {
    switch (ScpiErrorClassOf(code)) {
    case TScpiErrorClass::Command:
        esr |= kEsrCommandError;
        break;
    case TScpiErrorClass::Execution:
        esr |= kEsrExecutionError;
        break;
    case TScpiErrorClass::DeviceSpecific:
        esr |= kEsrDeviceError;
        break;
    case TScpiErrorClass::Query:
        esr |= kEsrQueryError;
        break;
    case TScpiErrorClass::None:
        break;
    }
    errors.Push(code, std::move(detail));
}

uint8_t TScpiSession::StatusByte() const {
    uint8_t stb = 0;
    if (!errors.Empty())
        stb |= kStbErrorQueue;
    // An event counts when its bit is also set in ese.
    if (esr & ese)
        stb |= kStbEventSummary;
    return stb;
}
