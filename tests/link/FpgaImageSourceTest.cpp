/*
 * Checks which FPGA image is chosen and how a bad one is reported. The order is the option, the
 * environment variable, the user's data directory, the system data directories and last the
 * built-in image. The first one named or present decides, and if it cannot be used the result is
 * an error, not the next candidate. The fixture builds these places in a scratch directory and
 * points the search and the environment at them.
 */
#include "resources/FpgaImage.h"
#include "resources/FpgaImageSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch HOME and XDG_DATA_HOME, with the variables that steer the choice cleared.
class FpgaImageChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's directories.
        root_ = fs::temp_directory_path() /
                ("zorva-image-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; a stale image there
        // would change the choice.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "system");
        const char* home = std::getenv("HOME");
        // Copied before HOME is set below, since that may invalidate the pointer getenv returned.
        savedHome_ = home ? home : "";
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("ZORVA_FPGA_IMAGE");
        // The search then looks at the scratch directory and not at data files installed on the
        // machine running the test.
        search_.systemDataDirs = {(root_ / "system").string()};
    }
    void TearDown() override {
        unsetenv("ZORVA_FPGA_IMAGE");
        unsetenv("XDG_DATA_HOME");
        // The environment belongs to the whole process, so it is put back for the tests that
        // follow.
        setenv("HOME", savedHome_.c_str(), 1);
        fs::remove_all(root_);
    }
    std::string File(const fs::path& relative, const std::string& content) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // The image named by the option and by ZORVA_FPGA_IMAGE (empty: not named there).
    void Name(const std::string& option, const std::string& environment) {
        // Both names are set on every call, so nothing carries over from the previous case of a
        // table.
        search_.option = option;
        if (environment.empty())
            unsetenv("ZORVA_FPGA_IMAGE");
        else
            setenv("ZORVA_FPGA_IMAGE", environment.c_str(), 1);
    }
    std::string Chosen() {
        const TFpgaImageChoice choice = ChooseFpgaImage(search_);
        // A failed choice is reported with its error text, and the empty string returned below
        // then fails the caller's comparison without dereferencing a null image.
        EXPECT_TRUE(choice.image) << choice.error;
        return choice.image ? choice.image->source : "";
    }

    fs::path root_;
    std::string savedHome_;
    TFpgaImageSearch search_;
};

// Sources are added from the weakest to the strongest and none is removed, so each step shows the
// new one winning over all those before it.
TEST_F(FpgaImageChoice, FirstNamedOrPresentWins) {
    EXPECT_EQ(Chosen(), "built in");
    const std::string system = File("system/zorva-tester/fpga.bin", "system");
    EXPECT_EQ(Chosen(), system);
    const std::string user = File("home/.local/share/zorva-tester/fpga.bin", "user");
    EXPECT_EQ(Chosen(), user);
    const std::string xdg = File("xdg/zorva-tester/fpga.bin", "xdg");
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    EXPECT_EQ(Chosen(), xdg) << "XDG_DATA_HOME replaces ~/.local/share";
    const std::string fromEnvironment = File("env.bin", "env");
    setenv("ZORVA_FPGA_IMAGE", fromEnvironment.c_str(), 1);
    EXPECT_EQ(Chosen(), fromEnvironment);
    search_.option = File("option.bin", "option");
    EXPECT_EQ(Chosen(), search_.option);

    const TFpgaImageChoice choice = ChooseFpgaImage(search_);
    ASSERT_TRUE(choice.image);
    // The name alone would not show that the content came from the same file; each file here holds
    // a different word.
    EXPECT_EQ(std::string(choice.image->bytes.begin(), choice.image->bytes.end()), "option");
}

TEST_F(FpgaImageChoice, BuiltInImageCarriesItsBytesAndCrc) {
    // No file exists in the scratch directories and nothing is named, so the search falls through
    // to the built-in image.
    const TFpgaImageChoice choice = ChooseFpgaImage(search_);
    ASSERT_TRUE(choice.image);
    const auto builtIn = BuiltInFpgaImage();
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(choice.image->bytes, *builtIn);
    EXPECT_EQ(choice.image->crc32, Crc32(builtIn->data(), builtIn->size()));
}

// A bad image is reported with its name; another image is never taken in its place.
TEST_F(FpgaImageChoice, BadImagesAreErrorsNamingTheFile) {
    const std::string empty = File("empty.bin", "");
    const std::string tooLarge = (root_ / "large.bin").string();
    {
        std::ofstream file(tooLarge, std::ios::binary);
        // Seeking to the limit and writing one byte makes the file 8388609 bytes long, one too
        // many, without writing the 8 MiB before it.
        file.seekp(static_cast<std::streamoff>(kMaxFpgaImageBytes));
        file.put('\0');
    }
    // Only the path is made; the file is never created.
    const std::string missing = (root_ / "missing.bin").string();
    struct TCase {
        std::string option;
        std::string environment;
        std::string error;
    };
    const TCase cases[] = {
        {missing, "", "FPGA image " + missing + ": cannot be read (No such file or directory)"},
        {"", missing, "FPGA image " + missing + ": cannot be read (No such file or directory)"},
        {empty, "", "FPGA image " + empty + ": is empty"},
        {tooLarge, "", "FPGA image " + tooLarge + ": is too large (8388609 bytes; the programmer "
                                                  "takes at most 8388608)"},
        {root_.string(), "", "FPGA image " + root_.string() + ": is not a regular file"},
    };
    for (const TCase& c : cases) {
        Name(c.option, c.environment);
        // The built-in image would be available in every case, so an empty result shows that the
        // search stopped at the bad file.
        const TFpgaImageChoice choice = ChooseFpgaImage(search_);
        EXPECT_FALSE(choice.image) << c.error;
        EXPECT_EQ(choice.error, c.error);
    }
}

// A FIFO (or a device) is refused by its type, without waiting for a writer first; the
// choice runs apart, so a blocked open fails the test instead of hanging it.
TEST_F(FpgaImageChoice, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = (root_ / "image.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The third case names nothing, so this FIFO is found by the search of the user's data
    // directory.
    const std::string userFifo = (root_ / "home/.local/share/zorva-tester/fpga.bin").string();
    fs::create_directories(fs::path(userFifo).parent_path());
    ASSERT_EQ(mkfifo(userFifo.c_str(), 0600), 0);
    struct TCase {
        std::string option;
        std::string environment;
        std::string fifo;
    };
    const TCase cases[] = {{fifo, "", fifo}, {"", fifo, fifo}, {"", "", userFifo}};
    for (const TCase& c : cases) {
        Name(c.option, c.environment);
        // The other thread reads search_, which is changed again only after get() has returned for
        // this case.
        auto choice = std::async(std::launch::async, [this] { return ChooseFpgaImage(search_); });
        const bool returned = choice.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(returned) << c.fifo << ": the open waits for a writer";
        if (!returned) {
            // A writer lets the blocked open return, so the test can end.
            const int writer = open(c.fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing succeeds only while a reader has the FIFO open or is
            // waiting in its open. Otherwise it fails at once, and there is nothing to close.
            if (writer >= 0)
                close(writer);
        }
        // This waits without a limit, which is why a blocked open has to be released first.
        const TFpgaImageChoice result = choice.get();
        EXPECT_FALSE(result.image);
        EXPECT_EQ(result.error, "FPGA image " + c.fifo + ": is not a regular file");
    }
}

// The file's presence settles the choice: an empty one is an error, and the built-in image does
// not step in.
TEST_F(FpgaImageChoice, PresentButEmptyDataFileIsNotSkipped) {
    const std::string user = File("home/.local/share/zorva-tester/fpga.bin", "");
    const TFpgaImageChoice choice = ChooseFpgaImage(search_);
    EXPECT_FALSE(choice.image);
    EXPECT_EQ(choice.error, "FPGA image " + user + ": is empty");
}

TEST(FpgaImageDescription, NamesSourceSizeAndCrc) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The nine digits are the customary check input for CRC-32, and this is its published result.
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
    TFpgaImage image{std::vector<uint8_t>(check, check + sizeof check), "built in", 0xCBF43926u};
    EXPECT_EQ(DescribeFpgaImage(image), "built in, 9 bytes, CRC-32 CBF43926");
}

} // namespace
