"""An example test on the fixture in conftest.py: VDD comes up at the level asked for."""


def test_vdd_comes_up_at_3v3(zorva):
    assert zorva.query("*IDN?").startswith("ZORVA,")
    zorva.write("SOUR:VDD 3.3 V;:OUTP:VDD ON")
    assert abs(float(zorva.query("MEAS:VDD?")) - 3.3) < 0.05


def test_a_level_out_of_range_is_refused(zorva):
    zorva.write("SOUR:VDD 9 V")
    assert zorva.query("SYST:ERR?").startswith("-222,")
    assert zorva.query("SOUR:VDD?") == "3.000"
