// Finding the programmer among the attached bridge devices.
#include "bridge/DeviceSearch.h"

#include "bridge/BridgeLibrary.h"
#include "platform/SearchLock.h"

#include <charconv>
#include <cstring>

namespace {

// Only a to z change: the comparison must not depend on the user's locale.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Sizes both the serial and the description buffer; the libftdi backend writes up to 64 bytes into
// each, ending NUL included.
constexpr std::size_t kSerialBufferSize = 64;

} // namespace

// A '?' on either side matches any one character, and letter case is ignored. There is no wildcard
// for length, so an empty mask fits only an empty serial.
bool SerialMatchesMask(std::string_view mask, std::string_view serial) {
    if (mask.size() != serial.size())
        return false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char m = UpperAscii(mask[i]);
        const char s = UpperAscii(serial[i]);
        if (m != s && m != '?' && s != '?')
            return false;
    }
    return true;
}

// "12ABCDEFA" becomes "12ABCDEF"; a lower-case 'a' in ninth place, or any other length, is left as
// it is.
std::string NormaliseSerial(std::string_view serial) {
    if (serial.size() == 9 && serial[8] == 'A')
        serial.remove_suffix(1);
    return std::string(serial);
}

int32_t SerialValue(std::string_view normalisedSerial) {
    if (normalisedSerial.size() != 8)
        return -1;
    for (char c : normalisedSerial)
        if (!IsHexDigit(c))
            return -1;
    uint32_t value = 0;
    const char* end = normalisedSerial.data() + normalisedSerial.size();
    const auto [ptr, error] = std::from_chars(normalisedSerial.data(), end, value, 16);
    if (error != std::errc{} || ptr != end)
        return -1;
    // "12ABCDEF" gives 0xABCDEF: the top two digits are dropped. The result is therefore never
    // negative, which keeps -1 free to mean "no value".
    return static_cast<int32_t>(value & 0xFFFFFFu);
}

void SearchDevices(uint16_t Vid, uint16_t Pid, std::string_view Mask, int32_t SerialFilter,
                   TFTSearch* Summary, int32_t* FoundIndex, TFTIndexes& Serials) {
    // Results are reset before the lock is tried, so a failed lock reads as nothing found. Summary
    // is written only once the lock is held and keeps its old contents otherwise.
    Serials.clear();
    if (FoundIndex)
        *FoundIndex = -1;

    // The lock is held across the whole enumeration, so no other process sharing it
    // searches or (within its open's bounded wait) opens a device meanwhile. The
    // reference's destructor gives back any take, so no return path keeps the lock.
    TSearchLock lock(SearchLockName());
    if (!lock.IsOpen() || !lock.Wait(kSearchLockWaitMs))
        return;

    const DWORD wantedId = (static_cast<DWORD>(Vid) << 16) | Pid;
    (void)bridge::FT_SetVIDPID(Vid, Pid);
    // Must follow FT_SetVIDPID and precede the opens: with libftdi this call builds the listing
    // that FT_Open's index refers to. A failed count comes back as 0 and looks like no devices.
    const DWORD count = BridgeDeviceCount();
    if (Summary) {
        Summary->DeviceCount = static_cast<int32_t>(count);
        Summary->MatchCount = 0;
        Summary->Mask = std::string(Mask);
        Summary->DeviceId = wantedId;
    }

    for (DWORD i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        FT_HANDLE handle = nullptr;
        // A device that will not open (another program holds it) is skipped, not closed.
        if (bridge::FT_Open(index, &handle) != FT_OK)
            continue;
        DWORD type = 0;
        DWORD id = 0;
        char serial[kSerialBufferSize] = {};
        char description[kSerialBufferSize] = {};
        if (bridge::FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) == FT_OK) {
            // The library may fill all 64 bytes with no NUL.
            const std::string text =
                NormaliseSerial(std::string_view(serial, strnlen(serial, sizeof serial)));
            const int32_t value = SerialValue(text);
            // A SerialFilter of -1 accepts every serial. Otherwise only the low 24 bits are
            // compared, and a serial without a value never passes.
            const bool matches =
                id == wantedId && SerialMatchesMask(Mask, text) &&
                (SerialFilter == -1 ||
                 (value != -1 && value == static_cast<int32_t>(SerialFilter & 0xFFFFFF)));
            if (matches) {
                // Without a filter, a matching serial that is not eight hex digits is stored as
                // 0xFFFFFFFF, so the size still equals the number of matches.
                Serials.push_back(static_cast<uint32_t>(value));
                if (Summary)
                    ++Summary->MatchCount;
                if (FoundIndex)
                    *FoundIndex = index;
            }
        }
        (void)bridge::FT_Close(handle);
    }

    lock.Release();
    // Several matches leave no single choice, so the index of the last one is withdrawn; Serials
    // still lists them all.
    if (Serials.size() > 1 && FoundIndex)
        *FoundIndex = -1;
}

bool ListDevicesUnopened(uint16_t Vid, uint16_t Pid, std::string_view Mask,
                         std::vector<TListedDevice>& Devices) {
    Devices.clear();
    TSearchLock lock(SearchLockName());
    if (!lock.IsOpen() || !lock.Wait(kSearchLockWaitMs))
        return false;
    (void)bridge::FT_SetVIDPID(Vid, Pid);
    DWORD count = 0;
    if (bridge::FT_CreateDeviceInfoList(&count) != FT_OK)
        return false;
    std::vector<FT_DEVICE_LIST_NODE> nodes(count);
    // With no devices the vector's data pointer may be null, which the libftdi backend rejects, so
    // the call is skipped and an empty list counts as success.
    if (count > 0 && bridge::FT_GetDeviceInfoList(nodes.data(), &count) != FT_OK)
        return false;
    const DWORD wantedId = (static_cast<DWORD>(Vid) << 16) | Pid;
    // The list call rewrites count, so the loop is also bounded by the nodes allocated.
    for (DWORD i = 0; i < count && i < nodes.size(); ++i) {
        const FT_DEVICE_LIST_NODE& node = nodes[i];
        const bool busy = (node.Flags & FT_FLAGS_OPENED) != 0;
        const std::string serial = NormaliseSerial(
            std::string_view(node.SerialNumber, strnlen(node.SerialNumber, sizeof node.SerialNumber)));
        // An unreadable serial would fail any non-empty mask, so a busy device is let through on
        // its IDs alone.
        if (node.ID != wantedId || !(SerialMatchesMask(Mask, serial) || (busy && serial.empty())))
            continue;
        Devices.push_back({serial, busy});
    }
    return true;
}
