// The D2XX entry points. Compiled twice: with plain names for libftd2xx.so and,
// with ZSIM_LIN_PREFIX, as lin_FT_... for liblin_ftd2xx.so.
#include "D2xxStatus.h"
#include "Instance.h"
#include "Trace.h"

#include <cstdint>
#include <cstdio>
#include <string>

#ifdef ZSIM_LIN_PREFIX
// Only the exported symbol changes. The names handed to Call are plain literals, so traces and
// armed failures read the same in both builds.
#define ZSIM_ENTRY(name) lin_##name
#else
#define ZSIM_ENTRY(name) name
#endif
#include "SimExport.h"

namespace {

using zsim::Simulator;

// What a trace file line says beside the name and status.
struct Details {
    // Inputs of the call, written before the status.
    std::string arguments;
    // What the call handed back, written after the status; empty if it failed or has nothing to
    // show.
    std::string results;
};

// For calls whose trace line carries just the name and status.
Details NoDetails(uint32_t) {
    return {};
}

std::string Hex(uint32_t value) {
    // Eight digits and the terminator are the most a uint32_t needs. There is no prefix or
    // padding: 0x0403 becomes "403".
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// One call under the simulator's lock: an armed failure replaces it, and either
// way it goes into the trace.
template <typename Operation, typename Describe>
uint32_t Call(const char* name, Operation operation, Describe describe, const void* bytes = nullptr,
              size_t count = 0) {
    // Held until the trace is written, so events from several threads are recorded in the order
    // the calls ran.
    std::lock_guard lock(zsim::InstanceLock());
    Simulator& sim = zsim::Instance();
    // Runs ahead of the failure check, so calls that are made to fail pass through it too.
    sim.KeepTime();
    // An armed failure is taken here and the operation is then not run at all, so the caller's
    // output variables keep whatever they held.
    uint32_t status = sim.faults.TakeFailNext(name) ? zsim::InjectedStatus(name) : operation(sim);
    // Failed calls are recorded as well. Only FT_Write supplies bytes; the others record null with
    // a count of 0.
    sim.trace.Record(name, status, static_cast<const uint8_t*>(bytes), count);
    // The text is built only when a trace file is in use. describe has to run after the operation
    // because it reads the output variables.
    if (sim.trace.ToFile()) {
        Details details = describe(status);
        sim.trace.WriteCall(name, details.arguments, std::to_string(status), details.results);
    }
    return status;
}

// Guards each read of an output variable in the describe functions: after a failure it may be
// uninitialized, and the caller may have passed null.
bool Succeeded(uint32_t status, const void* output) {
    return status == zsim::kOk && output;
}

} // namespace

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_Open)(int index, void** handle) {
    // Both lambdas run before Call returns, so they can capture the parameters by reference. The
    // other entry points rely on this too.
    return Call(
        "FT_Open", [&](Simulator& sim) { return sim.Open(index, handle); },
        [&](uint32_t) {
            return Details{std::to_string(index), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_ListDevices)(void* arg1, void* /*arg2*/, uint32_t flags) {
    return Call(
        "FT_ListDevices", [&](Simulator& sim) { return sim.ListDevices(arg1, flags); },
        [&](uint32_t status) {
            // Reads arg1 as a uint32_t count, which is what it points to under
            // FT_LIST_NUMBER_ONLY. If ListDevices came to succeed for other flags, this reading
            // would have to change with it.
            return Details{Hex(flags), Succeeded(status, arg1)
                                           ? std::to_string(*static_cast<uint32_t*>(arg1))
                                           : std::string()};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetVIDPID)(uint32_t vid, uint32_t pid) {
    return Call(
        "FT_SetVIDPID", [&](Simulator& sim) { return sim.SetVidPid(vid, pid); },
        [&](uint32_t) {
            // Both are in hex, so 0x0403 and 0x6010 appear as "403 6010".
            return Details{Hex(vid) + ' ' + Hex(pid), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_Close)(void* handle) {
    return Call(
        "FT_Close", [&](Simulator& sim) { return sim.Close(handle); }, NoDetails);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_Read)(void* handle, void* buffer, uint32_t count,
                                         uint32_t* read) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    return Call(
        "FT_Read", [&](Simulator& sim) { return sim.Read(handle, bytes, count, read); },
        [&](uint32_t status) {
            // Formats the *read bytes that arrived, not the count asked for, because the rest of
            // the buffer was not filled. Asking for 64 and getting 3 shows "64" as the argument
            // and "read 3: " with three bytes as the result.
            return Details{std::to_string(count), Succeeded(status, read)
                                                      ? "read " + std::to_string(*read) + ": " +
                                                            zsim::FormatBytes(bytes, *read)
                                                      : std::string()};
        });
}

// The event keeps all the bytes the caller asked to write, even if the write fails or is cut
// short. A null buffer is recorded with a count of 0, so the trace does not read through it.
ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_Write)(void* handle, void* buffer, uint32_t count,
                                          uint32_t* written) {
    auto* bytes = static_cast<const uint8_t*>(buffer);
    return Call(
        "FT_Write", [&](Simulator& sim) { return sim.Write(handle, bytes, count, written); },
        [&](uint32_t status) {
            // A complete write adds no result text. With a count of 10 and 6 written, the line
            // ends in "wrote 6".
            bool shortened = Succeeded(status, written) && *written != count;
            return Details{bytes ? zsim::FormatBytes(bytes, count) : std::string(),
                           shortened ? "wrote " + std::to_string(*written) : std::string()};
        },
        bytes, bytes ? count : 0);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_ResetDevice)(void* handle) {
    return Call(
        "FT_ResetDevice", [&](Simulator& sim) { return sim.ResetDevice(handle); }, NoDetails);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_Purge)(void* handle, uint32_t mask) {
    return Call(
        "FT_Purge", [&](Simulator& sim) { return sim.Purge(handle, mask); },
        [&](uint32_t) {
            return Details{Hex(mask), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_GetQueueStatus)(void* handle, uint32_t* queued) {
    return Call(
        "FT_GetQueueStatus", [&](Simulator& sim) { return sim.QueueStatus(handle, queued); },
        [&](uint32_t status) {
            return Details{{}, Succeeded(status, queued) ? std::to_string(*queued) : ""};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetLatencyTimer)(void* handle, uint8_t milliseconds) {
    return Call(
        "FT_SetLatencyTimer",
        [&](Simulator& sim) { return sim.SetLatencyTimer(handle, milliseconds); },
        [&](uint32_t) {
            // to_string promotes the uint8_t to int, so 16 is written as "16" and not as a control
            // character.
            return Details{std::to_string(milliseconds), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetBitMode)(void* handle, uint8_t mask, uint8_t mode) {
    // The mask goes no further than the trace; the simulator is given the mode alone.
    return Call(
        "FT_SetBitMode", [&](Simulator& sim) { return sim.SetBitMode(handle, mode); },
        [&](uint32_t) {
            return Details{Hex(mask) + ' ' + Hex(mode), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_GetBitMode)(void* handle, uint8_t* pins) {
    return Call(
        "FT_GetBitMode", [&](Simulator& sim) { return sim.GetBitMode(handle, pins); },
        [&](uint32_t status) {
            return Details{{}, Succeeded(status, pins) ? Hex(*pins) : std::string()};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetUSBParameters)(void* handle, uint32_t inSize,
                                                     uint32_t outSize) {
    // The sizes have no effect beyond the trace line: the call only checks the handle.
    // FT_SetTimeouts and FT_SetBaudRate treat their values the same way.
    return Call(
        "FT_SetUSBParameters", [&](Simulator& sim) { return sim.CheckHandle(handle); },
        [&](uint32_t) {
            return Details{std::to_string(inSize) + ' ' + std::to_string(outSize), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_GetDeviceInfo)(void* handle, uint32_t* type, uint32_t* id,
                                                  char* serial, char* description,
                                                  void* /*dummy*/) {
    return Call(
        "FT_GetDeviceInfo",
        [&](Simulator& sim) { return sim.DeviceInfo(handle, type, id, serial, description); },
        [&](uint32_t status) {
            // Of the outputs only the id is traced, so a null id leaves the result empty even when
            // the other fields were filled.
            return Details{{}, Succeeded(status, id) ? Hex(*id) : std::string()};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetTimeouts)(void* handle, uint32_t readMs, uint32_t writeMs) {
    return Call(
        "FT_SetTimeouts", [&](Simulator& sim) { return sim.CheckHandle(handle); },
        [&](uint32_t) {
            return Details{std::to_string(readMs) + ' ' + std::to_string(writeMs), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_CreateDeviceInfoList)(uint32_t* count) {
    return Call(
        "FT_CreateDeviceInfoList", [&](Simulator& sim) { return sim.CreateDeviceInfoList(count); },
        [&](uint32_t status) {
            // This count tells the caller how many nodes to allocate before calling
            // FT_GetDeviceInfoList.
            return Details{{}, Succeeded(status, count) ? std::to_string(*count) : ""};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_GetDeviceInfoList)(void* list, uint32_t* count) {
    return Call(
        "FT_GetDeviceInfoList",
        [&](Simulator& sim) {
            // The caller's array is written through this cast, so DeviceListNode has to keep the
            // memory layout of the D2XX node type, FT_DEVICE_LIST_INFO_NODE.
            return sim.DeviceInfoList(static_cast<zsim::DeviceListNode*>(list), count);
        },
        NoDetails);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_SetBaudRate)(void* handle, uint32_t baud) {
    return Call(
        "FT_SetBaudRate", [&](Simulator& sim) { return sim.CheckHandle(handle); },
        [&](uint32_t) {
            return Details{std::to_string(baud), {}};
        });
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_GetDriverVersion)(void* handle, uint32_t* version) {
    // The version is returned to the caller but not written to the trace file.
    return Call(
        "FT_GetDriverVersion", [&](Simulator& sim) { return sim.DriverVersion(handle, version); },
        NoDetails);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_StopInTask)(void* handle) {
    // No task is modelled here: stopping and restarting both come down to a handle check, and
    // neither changes how later reads behave.
    return Call(
        "FT_StopInTask", [&](Simulator& sim) { return sim.CheckHandle(handle); }, NoDetails);
}

ZSIM_EXPORT uint32_t ZSIM_ENTRY(FT_RestartInTask)(void* handle) {
    return Call(
        "FT_RestartInTask", [&](Simulator& sim) { return sim.CheckHandle(handle); }, NoDetails);
}
