// Opening the one programmer, the serial label, and the send operations.
#include "Backend.h"
#include "Expected.h"
#include "FormFixture.h"
#include "resources/FpgaImage.h"

#include "sim/ZorvaSim.h"

#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

using UiConnection = TFormFixture;
using Messages = std::vector<std::string>;

TEST_F(UiConnection, OpensTheOneProgrammerAndShowsItsSerial) {
    struct TCase {
        const char* serial;
        const char* label;
    };
    for (const TCase& c :
         {TCase{"A6041234", "ZORVA SN: 041234"}, TCase{"A604ABCD", "ZORVA SN: 04ABCD"},
          TCase{"A6040012", "ZORVA SN: 040012"}}) {
        zsim_reset();
        zsim_clear_devices();
        zsim_add_device(kProgrammerVid, kProgrammerPid, c.serial, 1);
        TForm1& form = CreateForm();
        EXPECT_EQ(form.ui.StaticTextSN->text(), c.label) << c.serial;
        EXPECT_TRUE(form.Programmer().IsOpen()) << c.serial;
        EXPECT_TRUE(form.Timer1->isActive()) << c.serial;
    }
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiConnection, SerialThatIsNoHexNumberReadsNotConnectedButRuns) {
    zsim_clear_devices();
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A604XY12", 1);
    TForm1& form = CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_TRUE(form.Timer1->isActive());
}

TEST_F(UiConnection, NoProgrammer) {
    zsim_clear_devices();
    TForm1& form = CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{"OpenDevice: Open failed"});
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_FALSE(form.Timer1->isActive());

    // Every sending control then tells the operator, and nothing is written.
    const size_t mark = Mark();
    form.ui.RadioGroupLED->SetItemIndex(2);
    EXPECT_FALSE(form.Programmer().SendByte(0x20));
    EXPECT_EQ(TakeMessages(), Messages(2, "Programmer not opened (configured)!"));
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>{});
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
}

TEST_F(UiConnection, TwoProgrammersOpenNothing) {
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6045678", 1);
    size_t opensBeforeSearchEnds = 0;
    OnTraceLine([&](std::string_view line) {
        if (line.rfind("FT_Open(", 0) == 0)
            ++opensBeforeSearchEnds;
    });
    TForm1& form = CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{"Connect only one ZORVA programmer!"});
    EXPECT_EQ(opensBeforeSearchEnds, 2u) << "only the search's own look at each device";
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_EQ(WritesSince(0), TWrites{});
}

TEST_F(UiConnection, OpenFailing) {
    // The search opens the device once to read its serial; the second open is the
    // connection's own.
    int opens = 0;
    OnTraceLine([&](std::string_view line) {
        if (line.rfind("FT_Open(", 0) == 0 && ++opens == 2)
            FailNextOpen();
    });
    TForm1& form = CreateForm();
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(TakeMessages(), Messages{"OpenDevice: Open failed"});
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(WritesSince(0), TWrites{});
}

// A write that fails, or reports success with a byte missing: the connection is
// closed (timer off, label reset) before the box appears. Where the backend completes
// a short write itself, the write goes through.
TEST_F(UiConnection, FailedOrShortWriteClosesFirstThenTells) {
    for (auto arm : {zsim_fail_write, zsim_short_write}) {
        const bool fails = arm == zsim_fail_write || ShortWriteFails();
        SCOPED_TRACE(arm == zsim_fail_write ? "refused" : "one byte short");
        zsim_reset();
        TForm1& form = CreateForm();
        ASSERT_TRUE(form.Timer1->isActive());
        const size_t mark = Mark();
        arm(1);
        const uint8_t burst[] = {0x20, 0x80, 0x90, 0xA0, 0xF0};
        EXPECT_EQ(form.Programmer().SendBytes(burst, sizeof burst), !fails);
        if (!fails) {
            EXPECT_EQ(TakeMessages(), Messages{});
            EXPECT_TRUE(form.Programmer().IsOpen());
            EXPECT_TRUE(form.Timer1->isActive());
            // The transfer cut short, then its missing byte in one of its own.
            EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, {0xF0}}));
            EXPECT_EQ(CallsSince(mark), (std::vector<std::string>(2, SimCalls().write)));
            continue;
        }
        ExpectOneMessageAfterClose("Communication error!");
        EXPECT_EQ(CallsSince(mark), (std::vector<std::string>{SimCalls().write, SimCalls().close}));
        EXPECT_EQ(WritesSince(mark), TWrites{kAllZBurstBytes});

        // The next write of the same action finds no connection.
        EXPECT_FALSE(form.Programmer().SendByte(0x15));
        EXPECT_EQ(TakeMessages(), Messages{"Programmer not opened (configured)!"});
        EXPECT_EQ(WritesSince(mark).size(), 1u);
    }
}

TEST_F(UiConnection, SendsWriteExactlyTheirBytes) {
    TForm1& form = CreateForm();
    const size_t mark = Mark();
    EXPECT_TRUE(form.Programmer().SendByte(0x15));
    const uint8_t word[] = {0x21, 0x80, 0x80, 0x81, 0x92};
    EXPECT_TRUE(form.Programmer().SendBytes(word, sizeof word));
    EXPECT_EQ(WritesSince(mark), (TWrites{{0x15}, kErrorClear}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiConnection, CloseDeviceWithNoDeviceStillResetsTheDisplay) {
    zsim_clear_devices();
    TForm1& form = CreateForm();
    TakeMessages();
    form.ui.StaticTextSN->setText("ZORVA SN: 041234");
    form.Timer1->start();
    {
        const QSignalBlocker quiet(form.ui.CheckWaves); // no wave loop in this test
        form.ui.CheckWaves->setChecked(true);
    }
    const size_t mark = Mark();
    form.CloseDevice();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_FALSE(form.ui.CheckWaves->isChecked());
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>{}) << "no FT_Close without a device";
}

// A bad image is told with its file's name before anything reaches the programmer, and
// "Reload" reads the file again.
TEST_F(UiConnection, BadImageIsToldAndNothingIsSent) {
    // A folder of its own: both backends' runs of this test may run at once.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("empty-image.bin")).toStdString();
    { std::ofstream(path, std::ios::binary | std::ios::trunc); }
    const size_t mark = Mark();
    TForm1& form = CreateForm({path, kAnySerial});
    EXPECT_EQ(TakeMessages(), Messages{"FPGA image " + path + ": is empty"});
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>{}) << "not even a search";
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_FALSE(form.Timer1->isActive());

    const auto image = BuiltInFpgaImage();
    ASSERT_TRUE(image);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    form.ui.Button_Configure->click();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    ASSERT_TRUE(form.FpgaImage());
    EXPECT_EQ(form.FpgaImage()->source, path);
}

// Two testers side by side: the second opens away from the first, and each window's title
// names its programmer's whole serial.
TEST_F(UiConnection, TwoTestersOpenApartEachTitledWithItsSerial) {
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6045678", 1);
    TForm1& first = CreateForm({"", 0x041234});
    TForm1 second({"", 0x045678});
    second.FormCreate(&second);
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_EQ(first.windowTitle(), QString::fromUtf8("ZORVA tester \u2014 A6041234"));
    EXPECT_EQ(second.windowTitle(), QString::fromUtf8("ZORVA tester \u2014 A6045678"));
    EXPECT_NE(first.WindowSlot(), second.WindowSlot());
    EXPECT_NE(first.frameGeometry().topLeft(), second.frameGeometry().topLeft());
    second.CloseDevice();
    EXPECT_EQ(second.windowTitle(), "ZORVA tester");
}

// With a serial asked for, the other programmers attached are left alone.
TEST_F(UiConnection, SerialPicksOneOfSeveralProgrammers) {
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6045678", 1);
    TForm1& form = CreateForm({"", 0x045678});
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_EQ(form.ui.StaticTextSN->text(), "ZORVA SN: 045678");
    EXPECT_TRUE(form.Programmer().IsOpen());

    CreateForm({"", 0x049999});
    EXPECT_EQ(TakeMessages(), Messages{"OpenDevice: Open failed"});
}

} // namespace
