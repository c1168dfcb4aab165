#pragma once
// One call into the stand-in libusb: holds the simulator's lock for its whole run,
// answers an armed failure in its place, and when it ends records its event and
// its trace file line.
#include "Instance.h"
#include "UsbObjects.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zsim {

class UsbCall {
  public:
    explicit UsbCall(const char* name);
    ~UsbCall();
    UsbCall(const UsbCall&) = delete;
    UsbCall& operator=(const UsbCall&) = delete;

    Simulator& Sim() { return Instance(); }

    // The call's subject: notes which device it is about, and returns that device,
    // or null with the status to answer (an unknown object, an unplugged device or
    // one that has left the table).
    Device* About(const libusb_device* device, int& status);
    Device* About(const libusb_device_handle* handle, int& status);
    // Notes the subject also when it is unplugged or gone; false for an object this
    // library did not hand out.
    template <typename Object> bool Note(const Object* object) {
        int status = LIBUSB_SUCCESS;
        About(object, status);
        return status != LIBUSB_ERROR_INVALID_PARAM;
    }

    // True when a failure is armed for the call's name or one of keys; the call
    // then ends with status.
    bool Injected(int status, std::initializer_list<std::string_view> keys = {});

    int Return(int result) {
        result_ = result;
        return result;
    }
    void SetBytes(const uint8_t* bytes, size_t count) { bytes_.assign(bytes, bytes + count); }
    void AppendBytes(const uint8_t* bytes, size_t count) {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }

    std::string arguments; // for the trace file line
    std::string results;

  private:
    std::lock_guard<std::mutex> lock_;
    const char* name_;
    int device_ = -1;
    int result_ = 0;
    std::vector<uint8_t> bytes_;
};

} // namespace zsim
