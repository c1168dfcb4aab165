#pragma once
// Control and observation API of the programmer simulator. Tests link the
// simulator library and call these; the tester itself never includes this file.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Back to the defaults: one programmer (0xA600/0xA003, serial "A6041234"), no open
// handles, FPGA unconfigured, empty trace, no faults armed. Then applies the
// ZORVA_SIM_* environment variables, when set.
void zsim_reset(void);
// Unsets every ZORVA_SIM_* variable the simulator reads, so that a test's results do
// not depend on the caller's environment (takes effect at the next zsim_reset).
void zsim_unset_environment(void);

// Devices
void zsim_clear_devices(void);
// Appends a device; returns its index.
int zsim_add_device(uint32_t vid, uint32_t pid, const char* serial, int canOpen);

// Trace: every D2XX call in order. Each event has the entry point's plain name
// ("FT_Write", "FT_Open", ...), its status, and for FT_Write the bytes it was given
// (all of them, also when the write was failed or shortened).
size_t zsim_event_count(void);
const char* zsim_event_name(size_t index);
uint32_t zsim_event_status(size_t index);
size_t zsim_event_bytes(size_t index, uint8_t* out, size_t capacity); // returns the full length
void zsim_clear_trace(void);

// Calls about one device act on the device opened last, else on the first in the
// list, and do nothing when the list is empty.

// Faults on demand. Write numbers count FT_Write calls from now, the next one being 1.
void zsim_fail_write(unsigned nth);                     // status FT_IO_ERROR (4)
void zsim_short_write(unsigned nth);                    // FT_OK, one byte fewer written
void zsim_fail_next(const char* entryPoint);            // "FT_Open", "FT_GetDeviceInfo",
                                                        // "FT_GetQueueStatus", "FT_Read"
                                                        // (any entry point's plain name);
                                                        // FT_Open fails with 3, others with 4
void zsim_unplug(void);                                 // every device: later calls on
                                                        // their handles fail with 4
void zsim_replug(const char* serial);                   // the devices that left come back
                                                        // as fresh ones (FPGA unloaded,
                                                        // everything off; new handles
                                                        // needed), the current one with
                                                        // serial (null: its own)
void zsim_split_next_reply(unsigned pieces);            // next reply appears over several queue queries
void zsim_add_stray_bytes(const uint8_t* bytes, size_t count);
void zsim_raise_fault(uint8_t faultReport);             // r8 of every status reply (bit 7
                                                        // forced on) until rwErrorClear
void zsim_press_button(int pressed);
void zsim_set_pin_input(int pin, int level);            // pin 0..7 = D,C,I,L,P,R,S,T; level -1 = floating
void zsim_set_memory(uint8_t address, uint8_t value);   // a byte of the programmer's memory

// Faults of the programmer's board, for a self-test to find. They last through
// reconfigurations and the reset word, until zsim_reset. Calls with a pin outside
// 0..7, a supply other than 0 or 1, or a negative or non-finite amount do nothing.
void zsim_set_pin_stuck(int pin, int level);            // the pin reads level (0 or 1)
                                                        // whatever drives or pulls it;
                                                        // -1 frees it
void zsim_short_pins(int pin, int otherPin);            // adds a short; pins shorted in a
                                                        // chain form one net
void zsim_clear_shorts(void);
void zsim_set_supply_error(int supply, double gain,     // supply 0 VDD, 1 VPP: while on it
                           int offsetMillivolts);       // gives set volts x gain + offset,
                                                        // never below 0 V; (1.0, 0) heals it
void zsim_set_vpp_load(double milliamps);               // drawn from VPP while it is on
                                                        // (2 mA unless set)

// State, for assertions
int zsim_fpga_configured(void);
int zsim_bit_mode(void);
void* zsim_open_handle(void);
int zsim_set_bit_mode(uint8_t mode); // as the host would set it; 1 when the mode is modelled        // the D2XX handle of the device, null while closed
int zsim_led(void);                  // 0 none, 1 yellow, 2 red
int zsim_vdd_on(void);
int zsim_vpp_on(void);
int zsim_dac_code(int channel);      // 0 VDD, 1 VPP
int zsim_pin_drive(int pin);         // drive code 0, 2, 3
int zsim_pin_pull(int pin);          // pull code 0, 1, 2
size_t zsim_queued_bytes(void);      // also the held pieces of a split reply

// With ZORVA_SIM_USB_TIMING set ("1"/"sleep" or "count"): the USB time modelled since
// the last reset, in nanoseconds; 0 while it is off.
uint64_t zsim_modelled_ns(void);

#ifdef __cplusplus
}
#endif
