#include "SimTrace.h"

#include "sim/ZorvaSim.h"

#include <string_view>

size_t SimTraceMark() {
    return zsim_event_count();
}

TWrites SimWritesSince(size_t mark) {
    TWrites writes;
    for (size_t i = mark; i < zsim_event_count(); ++i) {
        if (std::string_view(zsim_event_name(i)) != "FT_Write")
            continue;
        TWrite bytes(zsim_event_bytes(i, nullptr, 0));
        zsim_event_bytes(i, bytes.data(), bytes.size());
        writes.push_back(std::move(bytes));
    }
    return writes;
}

std::vector<std::string> SimCallsSince(size_t mark) {
    std::vector<std::string> names;
    for (size_t i = mark; i < zsim_event_count(); ++i)
        names.emplace_back(zsim_event_name(i));
    return names;
}
