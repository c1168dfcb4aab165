"""zorva-cli serve through PyVISA's own TCP socket client (pyvisa-py), as a test engineer
drives it: the instrument named by ZORVA_SCPI_RESOURCE, served on the simulator by
scpi_pytest.sh."""
import os
import time

import pyvisa
import pytest

RESOURCE = os.environ["ZORVA_SCPI_RESOURCE"]
DEADLINE_S = 20


@pytest.fixture
def manager():
    manager = pyvisa.ResourceManager("@py")
    yield manager
    manager.close()


def open_instrument(manager):
    return manager.open_resource(RESOURCE, read_termination="\n", write_termination="\n",
                                 timeout=5000)


def test_the_resource_is_a_socket_instrument(manager):
    instrument = open_instrument(manager)
    assert instrument.resource_info.interface_type == pyvisa.constants.InterfaceType.tcpip
    assert instrument.resource_info.resource_class == "SOCKET"
    vendor, model, serial, version = instrument.query("*IDN?").split(",")
    assert (vendor, model, serial) == ("ZORVA", "ZORVA programmer", "A6041234")
    assert version
    instrument.close()


def test_supplies_set_and_measured(manager):
    instrument = open_instrument(manager)
    instrument.write("*RST;*CLS")
    instrument.write("SOUR:VDD 3300 mV")
    instrument.write("SOUR:VPP 12.5")
    instrument.write("OUTP:VDD ON;:OUTP:VPP ON")
    assert instrument.query("OUTP:VDD?;VPP?") == "1;1"
    assert instrument.query_ascii_values("SOUR:VDD?;VPP?", separator=";") == [3.3, 12.5]
    vdd, vpp, current = instrument.query_ascii_values("MEAS:VDD?;VPP?;CURR?", separator=";")
    assert abs(vdd - 3.3) < 0.05
    assert abs(vpp - 12.5) < 0.1
    assert 0 <= current < 0.1
    instrument.write("OUTP:VPP OFF")
    assert instrument.query_ascii_values("MEAS:VPP?")[0] < 1
    assert instrument.query("SYST:ERR?") == '0,"No error"'
    instrument.close()


def test_errors_are_read_in_order(manager):
    instrument = open_instrument(manager)
    instrument.write("*CLS")
    instrument.write("SOUR:VDD 9")
    instrument.write("NOT:A:COMMAND")
    assert int(instrument.query("SYST:ERR:COUN?")) == 2
    assert instrument.query("SYST:ERR?") == \
        '-222,"Data out of range;VDD level 9000 mV is outside 1800 to 5500 mV"'
    assert instrument.query("SYST:ERR?") == '-113,"Undefined header;NOT:A:COMMAND"'
    assert instrument.query("SYST:ERR?") == '0,"No error"'
    instrument.close()


def test_the_watchdog_fires_when_the_controller_falls_silent(manager):
    controller = open_instrument(manager)
    controller.write("*RST;*CLS;:SYST:WDOG 0.3;:OUTP:VDD ON")
    assert controller.query("SYST:LOCK?") == "1"
    observer = open_instrument(manager)
    # The observer's questions do not feed the controller's watchdog.
    end = time.monotonic() + DEADLINE_S
    while observer.query("OUTP:VDD?") == "1" and time.monotonic() < end:
        time.sleep(0.05)
    assert observer.query("OUTP:VDD?") == "0"
    assert controller.query("SYST:ERR?") == '204,"Watchdog expired;released and off"'
    assert controller.query("SYST:LOCK?") == "0"
    observer.close()
    controller.close()


def test_another_connection_may_not_change_the_bench(manager):
    controller = open_instrument(manager)
    controller.write("*CLS;:SYST:WDOG 20;:SYST:LOCK")
    other = open_instrument(manager)
    other.write("*CLS;:OUTP:VDD ON")
    assert other.query("SYST:ERR?").startswith('-203,"Command protected;')
    assert other.query("OUTP:VDD?") == "0"
    controller.write("SYST:UNL")
    other.write("OUTP:VDD ON")
    assert other.query("OUTP:VDD?") == "1"
    other.close()
    controller.close()
