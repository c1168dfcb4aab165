// The MPSSE engine and the FPGA configuration through it.
#include "SimFixture.h"

namespace {

// Starts each test with an open device in MPSSE mode. SetUp does not touch the program pin, so no
// image is accepted until LoadImage or the test itself pulses it.
class SimMpsse : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        OpenProgrammer();
        SetMode(kModeReset);
        SetMode(kModeMpsse);
    }
};

TEST_F(SimMpsse, BadCommandsAreAnsweredWithFaAndTheByte) {
    EXPECT_EQ(Exchange({0xAB}), (Bytes{0xFA, 0xAB}));
    // Three bad bytes give three pairs in order: the parser drops just the one bad byte and takes
    // the next as a new command.
    EXPECT_EQ(Exchange({0x00, 0xAB, 0x7F}), (Bytes{0xFA, 0x00, 0xFA, 0xAB, 0xFA, 0x7F}));
}

TEST_F(SimMpsse, LoaderSetupAnswersOneByteForEachPinRead) {
    // Low byte 0x01/0x03: pin 0 out high, pin 1 out low, inputs read high.
    EXPECT_EQ(Exchange({0x80, 0x01, 0x03, 0x82, 0x00, 0x80, 0x81, 0x87, 0x86, 0x00, 0x00, 0x8A}),
              (Bytes{0xFD}));
    EXPECT_EQ(Exchange({0x82, 0x80, 0x80, 0x81, 0x87}), (Bytes{0xFD}));
    // High byte: value 0x00 with direction 0x80 drives pin 7 low and leaves the other seven as
    // inputs that read high, hence 0x7F.
    EXPECT_EQ(Exchange({0x82, 0x00, 0x80, 0x83, 0x8B}), (Bytes{0x7F}));
}

TEST_F(SimMpsse, OperandsAndDataContinueInLaterWrites) {
    // Were 0x01 or 0x03 taken as commands, they would be answered FA 01, FA 03.
    EXPECT_EQ(Exchange({0x80}), Bytes{});
    EXPECT_EQ(Exchange({0x01}), Bytes{});
    EXPECT_EQ(Exchange({0x03, 0x81}), (Bytes{0xFD}));
    // Three data bytes (length - 1 = 2), spread over writes, then a command again.
    EXPECT_EQ(Exchange({0x10, 0x02}), Bytes{});
    EXPECT_EQ(Exchange({0x00, 0xAB}), Bytes{});
    // The first two 0xAB finish the three data bytes begun in the write before; the third is a
    // command again and gets the only answer.
    EXPECT_EQ(Exchange({0xAB, 0xAB, 0xAB}), (Bytes{0xFA, 0xAB}));
}

TEST_F(SimMpsse, DataLengthUsesBothLengthBytes) {
    // The length field holds 257 - 1 = 256 = 0x0100, low byte first. Were the high byte ignored,
    // one data byte would be taken and the rest answered as bad commands.
    Bytes data(257, 0xAB); // length bytes 0x00 0x01
    Bytes command = ClockOut(data.data(), data.size());
    ASSERT_EQ(command[1], 0x00);
    ASSERT_EQ(command[2], 0x01);
    command.push_back(0xAB);
    EXPECT_EQ(Exchange(command), (Bytes{0xFA, 0xAB}));
}

TEST_F(SimMpsse, ValidImageSetsDoneVisibleOnlyInCbusMode) {
    LoadImage(MakePlaceholder(kPlaceholderLength));
    EXPECT_EQ(CbusPins(), 0x08);
    EXPECT_EQ(zsim_fpga_configured(), 1);
    SetMode(kModeFifo);
    // The done pin reads 0x08 only in CBUS mode, so CbusPins in FIFO mode says nothing about
    // whether the FPGA is configured.
    EXPECT_EQ(CbusPins(), 0x00);
    EXPECT_EQ(zsim_fpga_configured(), 1) << "leaving the MPSSE mode keeps the configuration";
}

TEST_F(SimMpsse, ImageMayArriveInChunksOfAnySize) {
    for (size_t chunk : {1u, 7u, 1000u, 65536u}) {
        SCOPED_TRACE(chunk);
        // Each pass pulses the program pin and so clears the configuration of the pass before; an
        // earlier success cannot hide a failure. A chunk of 1 costs one FT_Write per image byte,
        // hence the shorter image.
        LoadImage(MakePlaceholder(chunk == 1 ? 300 : kPlaceholderLength), chunk);
        EXPECT_EQ(CbusPins(), 0x08);
    }
}

struct BadImage {
    const char* name;
    // Alters a valid image in place. It is a plain function pointer, so the lambdas below cannot
    // capture anything.
    void (*spoil)(Bytes& image);
};

void PrintTo(const BadImage& c, std::ostream* os) {
    *os << c.name;
}

class SimConfigurationFailure : public SimMpsse, public ::testing::WithParamInterface<BadImage> {};

TEST_P(SimConfigurationFailure, LeavesDoneClear) {
    Bytes image = MakePlaceholder(kPlaceholderLength);
    GetParam().spoil(image);
    LoadImage(image);
    EXPECT_EQ(CbusPins(), 0x00);
    EXPECT_EQ(zsim_fpga_configured(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Images, SimConfigurationFailure,
    ::testing::Values(BadImage{"FillerByteFlipped", [](Bytes& image) { image[70000] ^= 0x01; }},
                      BadImage{"CrcByteFlipped", [](Bytes& image) { image.back() ^= 0x80; }},
                      BadImage{"Truncated", [](Bytes& image) { image.pop_back(); }},
                      BadImage{"TruncatedAndResealed",
                               [](Bytes& image) {
                                   // Without the Reseal this would be the same case as Truncated.
                                   image.resize(image.size() - 1);
                                   Reseal(image);
                               }},
                      BadImage{"OneByteTooMany", [](Bytes& image) { image.push_back(0); }},
                      BadImage{"WrongMagicResealed",
                               [](Bytes& image) {
                                   image[3] = 'B';
                                   Reseal(image);
                               }},
                      BadImage{"StatedLengthTooLongResealed",
                               [](Bytes& image) {
                                   image[8] += 1;
                                   Reseal(image);
                               }},
                      BadImage{"Empty", [](Bytes& image) { image.clear(); }}),
    CaseName());

TEST_F(SimMpsse, SmallestValidImageIsHeaderAndCrc) {
    LoadImage(MakePlaceholder(16));
    EXPECT_EQ(CbusPins(), 0x08);
}

TEST_F(SimMpsse, ImageWithoutAProgramPulseIsIgnored) {
    Bytes image = MakePlaceholder(300);
    // The image is valid and arrives complete; only the low and high pulse that LoadImage sends
    // first is absent.
    Write(ClockOut(image.data(), image.size()));
    SetMode(kModeCbus);
    EXPECT_EQ(CbusPins(), 0x00);
}

TEST_F(SimMpsse, ProgramPinLowClearsAConfigurationAndTakesNoImage) {
    Bytes image = MakePlaceholder(300);
    LoadImage(image);
    ASSERT_EQ(CbusPins(), 0x08);
    SetMode(kModeMpsse);
    // Holds the program pin low and never raises it. The image that follows is the one accepted
    // above, so only the pin can keep done at 0x00.
    Write({0x82, 0x00, 0x80});
    Write(ClockOut(image.data(), image.size()));
    SetMode(kModeCbus);
    EXPECT_EQ(CbusPins(), 0x00);
}

TEST_F(SimMpsse, CommandStreamIsIgnoredUntilConfigured) {
    SetMode(kModeFifo);
    EXPECT_EQ(Exchange({0x16, 0x24, 0x25}), Bytes{});
    LoadImage(MakePlaceholder(300));
    SetMode(kModeFifo);
    // Exactly two replies, one for each command: the three bytes sent before the configuration
    // were dropped, not kept for later.
    EXPECT_EQ(Exchange({0x16, 0x24}).size(), 2u);
}

TEST_F(SimMpsse, UnknownBitModesAreRefused) {
    // 6 is FT_INVALID_PARAMETER. The refused call must also leave the current mode alone.
    EXPECT_EQ(FT_SetBitMode(handle_, 0, 0x01), 6u);
    EXPECT_EQ(zsim_bit_mode(), kModeMpsse);
}

} // namespace
