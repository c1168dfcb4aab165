#!/usr/bin/env python3
"""Writes resources/TForm1.ui, the tester window's layout, from the tables below.

Positions and sizes are pixels of a layout made at 120 pixels per inch; the window
scales them at run time. Fonts are 14 px unless a control names another size
(the dynamic property layoutFontPx, read by the window's scaling code).

Usage: tools/make_form_ui.py [output]   (default: resources/TForm1.ui)
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def bench_rule(name):
    """A constant of the bench rules: the supplies' ranges are said once, in link/."""
    rules = (Path(__file__).resolve().parent.parent / "link" / "BenchRules.h").read_text()
    found = re.search(r"constexpr\s+\w+\s+" + name + r"\s*=\s*(\d+)\s*;", rules)
    if not found:
        sys.exit(f"make_form_ui.py: {name} not found in link/BenchRules.h")
    return int(found.group(1))


WINDOW = (479, 437)
WINDOW_COLOUR = (236, 233, 216)
WHITE = (255, 255, 255)
RED = (255, 0, 0)

# name, class, (x, y, w, h), extra properties
# Extra keys: text, title, checked, px (font pixels), bold, hint, hidden, items,
# index, spin (min, max, increment, value, maxLength), frame, colour roles, shows (the
# texts the program puts into a label, written as the dynamic property layoutTexts: the
# window makes room for the widest in the font in use).
WINDOW_CONTROLS = [
    ("Button_Configure", "QPushButton", (20, 20, 92, 30), dict(text="Reload", px=15)),
    ("RadioGroupLED", "TRadioGroup", (20, 90, 119, 90),
     dict(title="LED", items=["None", "Yellow", "Red"], index=0, px=15)),
    ("CheckVDD", "QCheckBox", (20, 197, 99, 21), dict(text="VDD", checked=False)),
    ("SpinEditVDD", "TSpinEdit", (20, 226, 70, 22),
     dict(spin=(bench_rule("kVddMinMillivolts"), bench_rule("kVddMaxMillivolts"), 100,
                bench_rule("kVddStartMillivolts"), 4), px=15, white=True)),
    ("StaticTextmV", "QLabel", (98, 236, 24, 18), dict(text="mV")),
    ("Bevel1", "QFrame", (23, 266, 106, 4), dict(frame="line")),
    ("CheckVpp", "QCheckBox", (20, 276, 90, 21), dict(text="VPP", checked=False)),
    ("SpinEditVpp", "TSpinEdit", (20, 305, 70, 22),
     dict(spin=(bench_rule("kVppMinMillivolts"), bench_rule("kVppMaxMillivolts"), 100,
                bench_rule("kVppStartMillivolts"), 5), px=15, white=True)),
    ("StaticTextmV1", "QLabel", (98, 315, 24, 18), dict(text="mV")),
    ("Bevel2", "QFrame", (20, 346, 108, 4), dict(frame="line")),
    ("CheckWaves", "QCheckBox", (20, 354, 119, 21), dict(text="Generate waves", checked=False)),
    ("StaticTextSN", "QLabel", (142, 30, 200, 19),
     dict(text="ZORVA SN: ", px=15, shows=["ZORVA SN: Not connected", "ZORVA SN: FFFFFF"])),
    ("StaticTextError", "QLabel", (142, 49, 200, 19),
     dict(text="Error:", px=15, bold=True, hidden=True, red=True,
          shows=["Error: VDD overvoltage!", "Error: VDD overcurrent!",
                 "Error: VPP overcurrent!", "Error: 7F"])),
    ("StaticTextButton", "QLabel", (142, 69, 200, 18),
     dict(text="Button: not pressed", shows=["Button: not pressed ", "Button: pressed "])),
    ("StaticTextReadVDD", "QLabel", (345, 30, 130, 18),
     dict(text="VDD:", hint="Supply voltage measured on the VDD pin.",
          shows=["VDD: -10.00 V"])),
    ("StaticTextReadVPP", "QLabel", (345, 49, 130, 18),
     dict(text="VPP:", hint="Internal VPP voltage.", shows=["VPP: -20.00 V"])),
    ("StaticTextReadCVPP", "QLabel", (345, 69, 130, 18),
     dict(text="CVPP:", hint="Internally measured current from the VPP power supply.",
          shows=["CVPP: -999.90 mA"])),
    ("Panel1", "QFrame", (142, 95, 315, 287), dict(frame="lowered")),
    ("StaticText3", "QLabel", (20, 394, 459, 19),
     dict(text="Internal VDD must be switched on or external supply voltage", px=15, bold=True)),
    ("StaticText4", "QLabel", (20, 414, 459, 19),
     dict(text="must be connected or there will be nothing on the pins!", px=15, bold=True)),
]

PANEL1_HEADINGS = [
    ("StaticText2", "QLabel", (39, 20, 100, 18), dict(text="Read, Output")),
    ("StaticText1", "QLabel", (148, 20, 160, 18), dict(text="None/Pull Down/Pull Up")),
]

# pin, row top (list and panel), label top, radio panel
PIN_ROWS = [
    ("D", 39, 49, "Panel9"),
    ("C", 69, 79, "Panel8"),
    ("I", 98, 108, "Panel2"),
    ("L", 128, 138, "Panel3"),
    ("P", 158, 167, "Panel4"),
    ("R", 187, 197, "Panel5"),
    ("S", 217, 226, "Panel6"),
    ("T", 246, 256, "Panel7"),
]
PULL_RADIOS = [("PullNone", 10, True), ("PullD", 49, False), ("PullU", 89, False)]
RADIO_PANEL_HEIGHT = 31  # the radios sit at top 10 and are 21 high


def prop(parent, name, stdset=True):
    p = ET.SubElement(parent, "property", name=name)
    if not stdset:
        p.set("stdset", "0")
    return p


def add_text(parent, tag, value):
    ET.SubElement(parent, tag).text = str(value)


def geometry(widget, rect):
    rect_el = ET.SubElement(prop(widget, "geometry"), "rect")
    for tag, value in zip(("x", "y", "width", "height"), rect):
        add_text(rect_el, tag, value)


def string_prop(widget, name, value, stdset=True):
    add_text(prop(widget, name, stdset), "string", value)


def palette(widget, roles):
    pal = ET.SubElement(prop(widget, "palette"), "palette")
    for group in ("active", "inactive", "disabled"):
        group_el = ET.SubElement(pal, group)
        for role, (r, g, b) in roles.items():
            brush = ET.SubElement(ET.SubElement(group_el, "colorrole", role=role),
                                  "brush", brushstyle="SolidPattern")
            colour = ET.SubElement(brush, "color", alpha="255")
            for tag, value in zip(("red", "green", "blue"), (r, g, b)):
                add_text(colour, tag, value)


def widget(parent, name, cls, rect, extra):
    w = ET.SubElement(parent, "widget", {"class": cls, "name": name})
    geometry(w, rect)
    if "px" in extra:
        add_text(prop(w, "layoutFontPx", stdset=False), "number", extra["px"])
    if extra.get("bold"):
        add_text(ET.SubElement(prop(w, "font"), "font"), "bold", "true")
    if extra.get("red"):
        palette(w, {"WindowText": RED})
    if extra.get("white"):
        palette(w, {"Base": WHITE, "Button": WHITE})
    if extra.get("hidden"):
        add_text(prop(w, "visible"), "bool", "false")
    if "hint" in extra:
        string_prop(w, "toolTip", extra["hint"])
    if "text" in extra:
        string_prop(w, "text", extra["text"])
    if "shows" in extra:
        texts = ET.SubElement(prop(w, "layoutTexts", stdset=False), "stringlist", notr="true")
        for text in extra["shows"]:
            add_text(texts, "string", text)
    if "title" in extra:
        string_prop(w, "title", extra["title"])
    if "checked" in extra:
        add_text(prop(w, "checked"), "bool", "true" if extra["checked"] else "false")
    if "items" in extra:
        # Untranslated, so that the items are set before ItemIndex selects one.
        items = ET.SubElement(prop(w, "Items", stdset=False), "stringlist", notr="true")
        for item in extra["items"]:
            add_text(items, "string", item)
        add_text(prop(w, "ItemIndex", stdset=False), "number", extra["index"])
    if "spin" in extra:
        for key, value in zip(("MinValue", "MaxValue", "Increment", "MaxLength", "Value"),
                              (extra["spin"][0], extra["spin"][1], extra["spin"][2],
                               extra["spin"][4], extra["spin"][3])):
            add_text(prop(w, key, stdset=False), "number", value)
    frame = extra.get("frame")
    if frame == "line":
        add_text(prop(w, "frameShape"), "enum", "QFrame::HLine")
        add_text(prop(w, "frameShadow"), "enum", "QFrame::Sunken")
    elif frame == "lowered":
        add_text(prop(w, "frameShape"), "enum", "QFrame::Panel")
        add_text(prop(w, "frameShadow"), "enum", "QFrame::Sunken")
    elif frame == "none":
        add_text(prop(w, "frameShape"), "enum", "QFrame::NoFrame")
    return w


def combo(parent, name, rect):
    w = widget(parent, name, "QComboBox", rect, dict(white=True))
    for item in ("Z", "0", "1"):
        string_prop(ET.SubElement(w, "item"), "text", item)
    add_text(prop(w, "currentIndex"), "number", 0)
    return w


def build():
    ui = ET.Element("ui", version="4.0")
    add_text(ui, "class", "TForm1")
    form = ET.SubElement(ui, "widget", {"class": "QWidget", "name": "TForm1"})
    geometry(form, (0, 0) + WINDOW)
    string_prop(form, "windowTitle", "ZORVA tester")
    palette(form, {"Window": WINDOW_COLOUR, "Base": WHITE})

    panel1 = None
    for name, cls, rect, extra in WINDOW_CONTROLS:
        w = widget(form, name, cls, rect, extra)
        if name == "Panel1":
            panel1 = w
    for name, cls, rect, extra in PANEL1_HEADINGS:
        widget(panel1, name, cls, rect, extra)
    for pin, row_top, label_top, panel_name in PIN_ROWS:
        widget(panel1, f"StaticText{pin}", "QLabel", (10, label_top, 66, 18),
               dict(text=f"Pin {pin}:", shows=[f"Pin {pin}: 0", f"Pin {pin}: 1"]))
        combo(panel1, f"ComboBox{pin}", (79, row_top, 60, 24))
        panel = widget(panel1, panel_name, "QFrame", (158, row_top, 119, RADIO_PANEL_HEIGHT),
                       dict(frame="none"))
        for suffix, left, checked in PULL_RADIOS:
            widget(panel, f"Radio{pin}{suffix}", "QRadioButton", (left, 10, 24, 21),
                   dict(text="", checked=checked))

    custom = ET.SubElement(ui, "customwidgets")
    for cls, header, base in (("TRadioGroup", "ui/widgets/RadioGroup.h", "QGroupBox"),
                              ("TSpinEdit", "ui/widgets/SpinEdit.h", "QAbstractSpinBox")):
        cw = ET.SubElement(custom, "customwidget")
        add_text(cw, "class", cls)
        add_text(cw, "extends", base)
        add_text(cw, "header", header)
    ET.SubElement(ui, "resources")
    ET.SubElement(ui, "connections")
    ET.indent(ui, space=" ")
    return ET.tostring(ui, encoding="unicode", xml_declaration=False)


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "TForm1.ui"
    out.write_text('<?xml version="1.0" encoding="UTF-8"?>\n' + build() + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
