/*
 * Feeds argument lists to ReadCommandLine and checks the exit status, the printed text and the
 * options that come back. RunWith catches both output streams in memory and returns them with the
 * status. No status means the program goes on to run, 0 that it ends after help or version, and 2
 * that the arguments were wrong, with the reason on the error stream.
 */
#include "ui/app/CommandLine.h"

#include "resources/FpgaImage.h"
#include "resources/FpgaImageSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// An empty exitStatus is a result of its own: the program should carry on. It must not be mixed up
// with 0, which ends it.
struct TRun {
    std::optional<int> exitStatus;
    std::string out;
    std::string err;
};

// Takes over the buffer and frees it, so it may be called once per buffer, after its stream is
// closed.
std::string Contents(char* buffer, size_t size) {
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TRun RunWith(QStringList arguments) {
    // The first argument is the program's name, as in a real argument list; without it the first
    // option would stand in that place.
    arguments.prepend(QStringLiteral("zorva-tester"));
    char* outBuffer = nullptr;
    char* errBuffer = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outBuffer, &outSize);
    std::FILE* err = open_memstream(&errBuffer, &errSize);
    const TCommandLine commandLine = ReadCommandLine(arguments, out, err);
    // open_memstream sets the buffer and the size for good at the close, so both streams are
    // closed before Contents reads them.
    std::fclose(out);
    std::fclose(err);
    return {commandLine.exitStatus, Contents(outBuffer, outSize), Contents(errBuffer, errSize)};
}

TEST(UiCommandLine, NoArgumentsRunsTheProgram) {
    const TRun run = RunWith({});
    EXPECT_EQ(run.exitStatus, std::nullopt);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(UiCommandLine, HelpPrintsUsageAndEnds) {
    for (const char* option : {"--help", "-h", "-?"}) {
        const TRun run = RunWith({option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        // Compares the first line alone, so options can be added to the help without breaking this
        // check.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Usage: zorva-tester [options]") << option;
        EXPECT_NE(run.out.find("  -h, -?, --help "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  -v, --version "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("platform"), std::string::npos) << "Qt's options stay hidden";
        EXPECT_EQ(run.err, "") << option;
    }
}

// The version, the bridge libraries in the order they are tried, and the image the
// programmer would get: nothing is loaded or opened to tell.
TEST(UiCommandLine, VersionNamesTheBackendsAndTheImageAndEnds) {
    // The expected size and checksum are worked out from the built-in image itself, so a new image
    // needs no change here.
    const auto builtIn = BuiltInFpgaImage();
    ASSERT_TRUE(builtIn);
    // Eight hex digits and the closing zero. The format pads with zeros, so a checksum of 1A2B
    // reads 00001A2B.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", Crc32(builtIn->data(), builtIn->size()));
    const std::string expected = "zorva-tester " ZORVA_VERSION "\n"
                                 "Bridge: D2XX (libftd2xx.so, liblin_ftd2xx.so), else libftdi1 " +
                                 std::string(LIBFTDI1_VERSION) + "\nFPGA image: built in, " +
                                 std::to_string(builtIn->size()) + " bytes, CRC-32 " + crc + "\n";
    for (const char* option : {"--version", "-v"}) {
        const TRun run = RunWith({option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_EQ(run.out, expected) << option;
        EXPECT_EQ(run.err, "") << option;
    }
    // An image that cannot be read is told in the version text with the system's reason. The
    // search from the end picks out that last line, whatever stands before it.
    const TRun missing = RunWith({"--version", "--fpga-image", "/nonexistent/fpga.bin"});
    EXPECT_EQ(missing.out.substr(missing.out.rfind("FPGA image")),
              "FPGA image /nonexistent/fpga.bin: cannot be read (No such file or directory)\n");
}

TEST(UiCommandLine, ImageAndSerialGoToTheWindow) {
    // Calls ReadCommandLine directly, because RunWith does not pass the options on. The lower-case
    // serial is accepted, and the filter keeps its low 24 bits: A6045678 gives 0x045678.
    const TCommandLine chosen = ReadCommandLine(
        {"zorva-tester", "--fpga-image", "/tmp/fpga.bin", "--serial", "a6045678"}, stdout, stderr);
    EXPECT_EQ(chosen.exitStatus, std::nullopt);
    EXPECT_EQ(chosen.options.fpgaImage, "/tmp/fpga.bin");
    EXPECT_EQ(chosen.options.serialFilter, 0x045678);
    const TCommandLine plain = ReadCommandLine({"zorva-tester"}, stdout, stderr);
    EXPECT_EQ(plain.options.fpgaImage, "");
    EXPECT_EQ(plain.options.serialFilter, kAnySerial);
}

// The cases cover a digit too few and too many, letters beyond F, and a wrong start. The sign, the
// space and 0x forms have eight characters but would pass a plain number conversion. The message
// repeats the serial as given, even when it is empty.
TEST(UiCommandLine, SerialMustBeAProgrammersSerial) {
    // Not a programmer's, though hex: the search would match its low 24 bits to A6041234.
    for (const char* serial : {"A604123", "A60412345", "A604XYZW", "+6041234", "-6041234", "",
                               "FF041234", "0x041234", " 6041234", "12345678"}) {
        const TRun run = RunWith({"--serial", serial});
        EXPECT_EQ(run.exitStatus, 2) << serial;
        EXPECT_EQ(run.err, std::string("zorva-tester: --serial: '") + serial +
                               "' is not a programmer's serial (A604 and four hex digits, "
                               "such as A6041234)\nTry 'zorva-tester --help' for more information.\n")
            << serial;
    }
}

TEST(UiCommandLine, UnknownOptionsAndArgumentsAreUsageErrors) {
    struct TCase {
        QStringList arguments;
        const char* problem;
    };
    // An unknown option wins over --help: nothing goes to the output stream and the status is 2. A
    // known Qt option at the end of the line without its value is an error too.
    const TCase cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"--help", "--bogus"}, "Unknown option 'bogus'."},
        {{"image.bin"}, "unexpected argument 'image.bin'"},
        {{"-platform"}, "Missing value after '-platform'."},
    };
    for (const TCase& c : cases) {
        const TRun run = RunWith(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitStatus, 2) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err, std::string("zorva-tester: ") + c.problem +
                               "\nTry 'zorva-tester --help' for more information.\n")
            << what;
    }
}

// They reach the application object untouched.
TEST(UiCommandLine, QtOptionsPassThrough) {
    // One or two dashes, a value after a space or an equals sign, and an option with no value. A
    // value such as 500x400+0+0 must be taken with its option, or it would be refused as an
    // unexpected argument.
    const QStringList cases[] = {
        {"-platform", "offscreen"}, {"--platform", "xcb"}, {"-style=fusion"},
        {"-reverse"},               {"-display", ":1"},    {"-qwindowgeometry", "500x400+0+0"},
    };
    for (const QStringList& arguments : cases) {
        const TRun run = RunWith(arguments);
        EXPECT_EQ(run.exitStatus, std::nullopt) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, "") << arguments.join(' ').toStdString();
    }
}

} // namespace
