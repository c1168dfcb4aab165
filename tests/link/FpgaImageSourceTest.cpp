#include "resources/FpgaImage.h"
#include "resources/FpgaImageSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch HOME and XDG_DATA_HOME, with the variables that steer the choice cleared.
class FpgaImageChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zorva-image-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "system");
        const char* home = std::getenv("HOME");
        savedHome_ = home ? home : "";
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("ZORVA_FPGA_IMAGE");
        search_.systemDataDirs = {(root_ / "system").string()};
    }
    void TearDown() override {
        unsetenv("ZORVA_FPGA_IMAGE");
        unsetenv("XDG_DATA_HOME");
        setenv("HOME", savedHome_.c_str(), 1);
        fs::remove_all(root_);
    }
    std::string File(const fs::path& relative, const std::string& content) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string Chosen() {
        const TFpgaImageChoice choice = ChooseFpgaImage(search_);
        EXPECT_TRUE(choice.image) << choice.error;
        return choice.image ? choice.image->source : "";
    }

    fs::path root_;
    std::string savedHome_;
    TFpgaImageSearch search_;
};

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
    EXPECT_EQ(std::string(choice.image->bytes.begin(), choice.image->bytes.end()), "option");
}

TEST_F(FpgaImageChoice, BuiltInImageCarriesItsBytesAndCrc) {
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
        file.seekp(static_cast<std::streamoff>(kMaxFpgaImageBytes));
        file.put('\0');
    }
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
        search_.option = c.option;
        if (c.environment.empty())
            unsetenv("ZORVA_FPGA_IMAGE");
        else
            setenv("ZORVA_FPGA_IMAGE", c.environment.c_str(), 1);
        const TFpgaImageChoice choice = ChooseFpgaImage(search_);
        EXPECT_FALSE(choice.image) << c.error;
        EXPECT_EQ(choice.error, c.error);
    }
}

TEST_F(FpgaImageChoice, PresentButEmptyDataFileIsNotSkipped) {
    const std::string user = File("home/.local/share/zorva-tester/fpga.bin", "");
    const TFpgaImageChoice choice = ChooseFpgaImage(search_);
    EXPECT_FALSE(choice.image);
    EXPECT_EQ(choice.error, "FPGA image " + user + ": is empty");
}

TEST(FpgaImageDescription, NamesSourceSizeAndCrc) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
    TFpgaImage image{std::vector<uint8_t>(check, check + sizeof check), "built in", 0xCBF43926u};
    EXPECT_EQ(DescribeFpgaImage(image), "built in, 9 bytes, CRC-32 CBF43926");
}

} // namespace
