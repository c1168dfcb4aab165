#pragma once
// What the operator sees when one thing goes wrong during the session: the messages
// of every step, predicted from the steps' writes and where each handler stops.
#include "Session.h"

#include <string>
#include <vector>

enum class THitKind {
    None,
    FailedWrite,   // the write returns an error status
    ShortWrite,    // one byte fewer delivered: a failure where the backend reports it
    FailedPollCall // a poll's queue query or read fails after its request went out
};

struct THit {
    THitKind kind = THitKind::None;
    size_t step = 0;
    // The write's position within the step; for a failed poll call, its request's.
    size_t write = 0;
};

inline const std::string kCommunicationError = "Communication error!";
inline const std::string kNotOpened = "Programmer not opened (configured)!";
inline const std::string kConfigurationFailed = "OpenDevice: ZORVA configuration failed";
inline const std::string kBringUpCommunicationError = "OpenDevice: ZORVA communication error";

// One list of message texts per step. The runs restore a working connection before
// the shutdown, so it starts with the programmer open.
std::vector<std::vector<std::string>> PredictMessages(const std::vector<TStep>& steps,
                                                      const THit& hit);
