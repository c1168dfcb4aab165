"""A pytest fixture for a ZORVA programmer served by `zorva-cli serve` (docs/scpi.md).

Copy this file beside your tests. ZORVA_SCPI_RESOURCE names the instrument
(default TCPIP::127.0.0.1::5025::SOCKET). Each test gets the instrument with its error
queue empty; after the test the bench is reset (everything released and off), the test
fails if an error is left in the queue, and the connection is closed.
"""
import os

import pyvisa
import pytest

RESOURCE = os.environ.get("ZORVA_SCPI_RESOURCE", "TCPIP::127.0.0.1::5025::SOCKET")


@pytest.fixture
def zorva():
    manager = pyvisa.ResourceManager("@py")
    instrument = manager.open_resource(RESOURCE, read_termination="\n",
                                       write_termination="\n", timeout=5000)
    instrument.write("*CLS")
    try:
        yield instrument
        left = instrument.query("SYST:ERR?")
        assert left == '0,"No error"', "an error was left in the queue: " + left
    finally:
        instrument.write("*RST")
        instrument.close()
        manager.close()
