#include "bridge/FtdiBackend.h"

#include "platform/Clock.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// D2XX's device type number for the FT232H.
constexpr DWORD kDeviceType232H = 8;
// The FT232H's device release number in its descriptor.
constexpr uint16_t kBcdDevice232H = 0x0900;
constexpr FT_STATUS kInvalidHandle = 1;
constexpr FT_STATUS kDeviceNotFound = 2;
constexpr DWORD kPurgeRx = 1;
constexpr DWORD kPurgeTx = 2;
constexpr uint32_t kDefaultReadTimeoutMs = 1000;
constexpr int kTopUpChunk = 4096;
constexpr int kStringLength = 64;

struct TFtdiDevice {
    ftdi_context* context = nullptr;
    std::deque<uint8_t> received;
    DWORD id = 0;
    DWORD type = 0;
    std::string serial;
    std::string description;
    uint32_t readTimeoutMs = kDefaultReadTimeoutMs;
};

// What FT_SetVIDPID named, and the devices the last listing found with those IDs.
struct TListing {
    int vendor = -1;
    int product = -1;
    ftdi_context* context = nullptr; // owns the listed devices' references
    ftdi_device_list* devices = nullptr;

    void Clear() {
        if (devices)
            ftdi_list_free(&devices);
        if (context)
            ftdi_free(context);
        devices = nullptr;
        context = nullptr;
    }
    libusb_device* At(int index) const {
        int i = 0;
        for (ftdi_device_list* d = devices; d; d = d->next, ++i)
            if (i == index)
                return d->dev;
        return nullptr;
    }
};

TListing gListing;

// The devices open now, kept as a D2XX library keeps its handles: the programmer is still
// open when the program ends, and its device must stay the backend's, not be lost with the
// handle. Never destroyed, so no static destructor runs before the program's last close.
std::vector<TFtdiDevice*>& OpenDevices() {
    static auto* devices = new std::vector<TFtdiDevice*>;
    return *devices;
}

TFtdiDevice* Device(FT_HANDLE handle) {
    return static_cast<TFtdiDevice*>(handle);
}

void CloseDevice(TFtdiDevice* device) {
    ftdi_usb_close(device->context);
    ftdi_free(device->context);
    delete device;
}

// One bulk read of whatever the chip has; it returns after the latency timer when the
// chip has nothing. False when the transfer failed.
//
// Asked for more than a transfer brought, libftdi tries another transfer, which finds
// the chip empty and waits out its latency timer: every query would cost that. So ask
// for one byte (one transfer at most), then take what that transfer left in libftdi's
// buffer, which needs no transfer.
bool TopUp(TFtdiDevice& device) {
    unsigned char buffer[kTopUpChunk];
    int n = ftdi_read_data(device.context, buffer, 1);
    if (n < 0)
        return false;
    while (n > 0) {
        device.received.insert(device.received.end(), buffer, buffer + n);
        const int left = static_cast<int>(device.context->readbuffer_remaining);
        n = left > 0 ? ftdi_read_data(device.context, buffer, std::min(left, kTopUpChunk)) : 0;
        if (n < 0)
            return false;
    }
    return true;
}

void CopyText(const std::string& text, char* out, size_t capacity = kStringLength) {
    if (!out)
        return;
    const size_t length = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

extern "C" {

FT_STATUS FtdiSetVidPid(DWORD vid, DWORD pid) {
    gListing.vendor = static_cast<int>(vid);
    gListing.product = static_cast<int>(pid);
    return FT_OK;
}

// A new listing replaces the last one; no open device depends on its context.
FT_STATUS NewListing(DWORD* count) {
    gListing.Clear();
    *count = 0;
    if (gListing.vendor < 0)
        return FT_OK;
    gListing.context = ftdi_new();
    if (!gListing.context)
        return FT_IO_ERROR;
    const int found =
        ftdi_usb_find_all(gListing.context, &gListing.devices, gListing.vendor, gListing.product);
    if (found < 0) {
        gListing.Clear();
        return FT_IO_ERROR;
    }
    *count = static_cast<DWORD>(found);
    return FT_OK;
}

FT_STATUS FtdiListDevices(void* arg1, void*, DWORD flags) {
    if (flags != FT_LIST_NUMBER_ONLY || !arg1)
        return FT_NOT_SUPPORTED;
    return NewListing(static_cast<DWORD*>(arg1));
}

FT_STATUS FtdiCreateDeviceInfoList(DWORD* count) {
    if (!count)
        return FT_INVALID_PARAMETER;
    return NewListing(count);
}

// Whether another program (or another handle of ours) holds the device: libusb tells only
// by refusing a claim of its interface. The claim is given back at once; the chip is
// neither reset nor configured.
bool HeldElsewhere(libusb_device* usb) {
    libusb_device_handle* probe = nullptr;
    if (libusb_open(usb, &probe) != 0)
        return true;
    const int claimed = libusb_claim_interface(probe, 0);
    if (claimed == 0)
        libusb_release_interface(probe, 0);
    libusb_close(probe);
    return claimed != 0;
}

// Each listed device as its descriptors describe it, without opening it for use: the
// strings come from the string descriptors.
FT_STATUS FtdiGetDeviceInfoList(void* list, DWORD* count) {
    auto* nodes = static_cast<FT_DEVICE_LIST_NODE*>(list);
    if (!nodes || !count)
        return FT_INVALID_PARAMETER;
    DWORD n = 0;
    for (ftdi_device_list* d = gListing.devices; d; d = d->next, ++n) {
        FT_DEVICE_LIST_NODE& node = nodes[n];
        node = FT_DEVICE_LIST_NODE{};
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(d->dev, &descriptor) == 0) {
            node.ID = (static_cast<DWORD>(descriptor.idVendor) << 16) | descriptor.idProduct;
            node.Type = descriptor.bcdDevice == kBcdDevice232H ? kDeviceType232H : 0;
        }
        node.LocId = (static_cast<DWORD>(libusb_get_bus_number(d->dev)) << 8) |
                     libusb_get_device_address(d->dev);
        char manufacturer[kStringLength] = {};
        char description[kStringLength] = {};
        char serial[kStringLength] = {};
        if (ftdi_usb_get_strings2(gListing.context, d->dev, manufacturer, sizeof manufacturer,
                                  description, sizeof description, serial, sizeof serial) == 0) {
            CopyText(serial, node.SerialNumber, sizeof node.SerialNumber);
            CopyText(description, node.Description, sizeof node.Description);
        }
        if (HeldElsewhere(d->dev))
            node.Flags |= FT_FLAGS_OPENED;
    }
    *count = n;
    return FT_OK;
}

// The listed device again, in a listing of the context's own: found by its place on the
// bus. Null when it has gone meanwhile.
libusb_device* FindInOwnContext(ftdi_context* context, ftdi_device_list** own,
                                libusb_device* listed) {
    if (ftdi_usb_find_all(context, own, gListing.vendor, gListing.product) < 0)
        return nullptr;
    for (ftdi_device_list* d = *own; d; d = d->next)
        if (libusb_get_bus_number(d->dev) == libusb_get_bus_number(listed) &&
            libusb_get_device_address(d->dev) == libusb_get_device_address(listed))
            return d->dev;
    return nullptr;
}

FT_STATUS FtdiOpen(int index, FT_HANDLE* handle) {
    libusb_device* listed = gListing.At(index);
    if (!listed)
        return kDeviceNotFound;
    auto* device = new TFtdiDevice;
    device->context = ftdi_new();
    ftdi_context* context = device->context;
    char manufacturer[kStringLength] = {};
    char description[kStringLength] = {};
    char serial[kStringLength] = {};
    // A kernel driver bound to the device stays bound: the open then fails instead of
    // taking the device from whoever uses it. (libftdi 1.5 has no setter for this.)
    if (context)
        context->module_detach_mode = DONT_DETACH_SIO_MODULE;
    // A USB handle lives in the libusb context of the device it was opened from, and the
    // next listing ends the listing's context: so the device is opened from a listing of
    // its own context, which lives and dies with it. The open holds its own reference
    // to the device, so that listing is freed at once.
    ftdi_device_list* own = nullptr;
    libusb_device* usb = context ? FindInOwnContext(context, &own, listed) : nullptr;
    // The strings are read before the open, which claims the interface and resets the chip.
    const bool opened =
        usb && ftdi_set_interface(context, INTERFACE_A) == 0 &&
        ftdi_usb_get_strings2(context, usb, manufacturer, sizeof manufacturer, description,
                              sizeof description, serial, sizeof serial) == 0 &&
        ftdi_usb_open_dev(context, usb) == 0;
    if (own)
        ftdi_list_free(&own);
    if (!opened || ftdi_set_latency_timer(context, kFtdiLatencyMs) != 0 ||
        ftdi_write_data_set_chunksize(context, kFtdiWriteChunk) != 0) {
        if (opened)
            ftdi_usb_close(context);
        if (context)
            ftdi_free(context);
        delete device;
        return FT_DEVICE_NOT_OPENED;
    }
    device->id = (static_cast<DWORD>(gListing.vendor) << 16) | static_cast<DWORD>(gListing.product);
    device->type = context->type == TYPE_232H ? kDeviceType232H : static_cast<DWORD>(context->type);
    device->serial = serial;
    device->description = description;
    OpenDevices().push_back(device);
    *handle = device;
    return FT_OK;
}

FT_STATUS FtdiClose(FT_HANDLE handle) {
    std::vector<TFtdiDevice*>& open = OpenDevices();
    const auto device = std::find(open.begin(), open.end(), Device(handle));
    if (device == open.end())
        return kInvalidHandle;
    CloseDevice(*device);
    open.erase(device);
    return FT_OK;
}

FT_STATUS FtdiGetQueueStatus(FT_HANDLE handle, DWORD* queued) {
    TFtdiDevice& device = *Device(handle);
    if (!TopUp(device))
        return FT_IO_ERROR;
    *queued = static_cast<DWORD>(device.received.size());
    return FT_OK;
}

FT_STATUS FtdiRead(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
    TFtdiDevice& device = *Device(handle);
    const uint32_t start = GetTickCount();
    while (device.received.size() < toRead && GetTickCount() - start < device.readTimeoutMs)
        if (!TopUp(device))
            return FT_IO_ERROR;
    const DWORD count = std::min<DWORD>(toRead, static_cast<DWORD>(device.received.size()));
    std::copy_n(device.received.begin(), count, static_cast<uint8_t*>(buffer));
    device.received.erase(device.received.begin(), device.received.begin() + count);
    *read = count;
    return FT_OK;
}

FT_STATUS FtdiWrite(FT_HANDLE handle, void* buffer, DWORD toWrite, DWORD* written) {
    TFtdiDevice& device = *Device(handle);
    *written = 0;
    const int n = ftdi_write_data(device.context, static_cast<const unsigned char*>(buffer),
                                  static_cast<int>(toWrite));
    if (n < 0)
        return FT_IO_ERROR;
    *written = static_cast<DWORD>(n);
    return FT_OK;
}

FT_STATUS FtdiResetDevice(FT_HANDLE handle) {
    TFtdiDevice& device = *Device(handle);
    device.received.clear();
    return ftdi_usb_reset(device.context) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FtdiPurge(FT_HANDLE handle, DWORD mask) {
    TFtdiDevice& device = *Device(handle);
    if (mask & kPurgeRx) {
        device.received.clear();
        if (ftdi_tciflush(device.context) != 0)
            return FT_IO_ERROR;
    }
    if ((mask & kPurgeTx) && ftdi_tcoflush(device.context) != 0)
        return FT_IO_ERROR;
    return FT_OK;
}

FT_STATUS FtdiSetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs) {
    return ftdi_set_latency_timer(Device(handle)->context, latencyMs) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FtdiSetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
    return ftdi_set_bitmode(Device(handle)->context, mask, mode) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FtdiGetBitMode(FT_HANDLE handle, UCHAR* pins) {
    return ftdi_read_pins(Device(handle)->context, pins) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FtdiGetDeviceInfo(FT_HANDLE handle, DWORD* type, DWORD* id, char* serial,
                            char* description, void*) {
    const TFtdiDevice& device = *Device(handle);
    if (type)
        *type = device.type;
    if (id)
        *id = device.id;
    CopyText(device.serial, serial);
    CopyText(device.description, description);
    return FT_OK;
}

FT_STATUS FtdiSetTimeouts(FT_HANDLE handle, DWORD readMs, DWORD writeMs) {
    TFtdiDevice& device = *Device(handle);
    device.readTimeoutMs = readMs;
    device.context->usb_read_timeout = static_cast<int>(readMs);
    device.context->usb_write_timeout = static_cast<int>(writeMs);
    return FT_OK;
}

} // extern "C"

} // namespace

bool InstallFtdiBackend(TBridgeEntryPoints& table) {
    // ftdi_new starts libusb; without a USB subsystem there is nothing to serve.
    ftdi_context* probe = ftdi_new();
    if (!probe)
        return false;
    ftdi_free(probe);
    gListing = TListing{};
    // Only what the tester calls; the other slots stay empty.
    table = TBridgeEntryPoints{};
    table.FT_Open = FtdiOpen;
    table.FT_ListDevices = FtdiListDevices;
    table.FT_CreateDeviceInfoList = FtdiCreateDeviceInfoList;
    table.FT_GetDeviceInfoList = FtdiGetDeviceInfoList;
    table.FT_SetVIDPID = FtdiSetVidPid;
    table.FT_Close = FtdiClose;
    table.FT_Read = FtdiRead;
    table.FT_Write = FtdiWrite;
    table.FT_ResetDevice = FtdiResetDevice;
    table.FT_Purge = FtdiPurge;
    table.FT_GetQueueStatus = FtdiGetQueueStatus;
    table.FT_SetLatencyTimer = FtdiSetLatencyTimer;
    table.FT_SetBitMode = FtdiSetBitMode;
    table.FT_GetBitMode = FtdiGetBitMode;
    table.FT_GetDeviceInfo = FtdiGetDeviceInfo;
    table.FT_SetTimeouts = FtdiSetTimeouts;
    return true;
}

void ReleaseFtdiBackend() {
    for (TFtdiDevice* device : std::exchange(OpenDevices(), {}))
        CloseDevice(device);
    gListing.Clear();
    gListing = TListing{};
}

std::string FtdiBackendName() {
    return std::string("libftdi1 ") + ftdi_get_library_version().version_str;
}
