/*
 * Chooses the FPGA image from the first source present: the option, the environment variable, the
 * user's data folder, the system data folders, then the built-in image. A file that is named or
 * found but cannot be used ends the search with its error, so a broken image is never silently
 * replaced by a later one. The choice holds either an image with its source and CRC-32 or an error
 * text, and FpgaImageChoiceWords turns both into one line.
 */
#include "resources/FpgaImageSource.h"

#include "resources/FpgaImage.h"

#include "platform/Files.h"
#include "platform/UserFolders.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kImageEnvironment = "ZORVA_FPGA_IMAGE";
constexpr const char* kImageInDataDir = "/zorva-tester/fpga.bin";

TFpgaImageChoice Failed(const std::string& path, const std::string& what) {
    return {std::nullopt, "FPGA image " + path + ": " + what};
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

TFpgaImage WithCrc(std::vector<uint8_t> bytes, std::string source) {
    TFpgaImage image{std::move(bytes), std::move(source), 0};
    // Computed from image.bytes, as the parameter has been moved from.
    image.crc32 = Crc32(image.bytes.data(), image.bytes.size());
    return image;
}

} // namespace

TFpgaImageChoice ReadFpgaImageFile(const std::string& path) {
    const int fd = OpenFileToRead(path);
    if (fd < 0)
        return Failed(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    TFileFacts facts;
    if (!FileFacts(fd, facts) || !facts.regular) {
        CloseFile(fd);
        return Failed(path, "is not a regular file");
    }
    const auto size = static_cast<uint64_t>(facts.size);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFpgaImageBytes) {
        CloseFile(fd);
        return Failed(path, "is too large (" + std::to_string(size) +
                                " bytes; the programmer takes at most " +
                                std::to_string(kMaxFpgaImageBytes) + ")");
    }
    std::vector<uint8_t> bytes(size);
    size_t done = 0;
    // A read may return less than asked: 1000 bytes can come as 600 and then 400, the second
    // placed at offset 600. Bytes added to the file after its size was taken are not read.
    while (done < bytes.size()) {
        const long n = ReadFromFile(fd, reinterpret_cast<char*>(bytes.data()) + done,
                                    bytes.size() - done);
        // Zero here means the file ended before the size it had when opened.
        if (n <= 0) {
            // The reason is copied before CloseFile, which can change errno.
            const std::string reason = n < 0 ? std::strerror(errno) : "it got shorter";
            CloseFile(fd);
            return Failed(path, "cannot be read (" + reason + ")");
        }
        done += static_cast<size_t>(n);
    }
    CloseFile(fd);
    if (bytes.empty())
        return Failed(path, "is empty");
    return {WithCrc(std::move(bytes), path), ""};
}

TFpgaImageChoice ChooseFpgaImage(const TFpgaImageSearch& search) {
    if (!search.option.empty())
        return ReadFpgaImageFile(search.option);
    const std::string fromEnvironment = EnvironmentValue(kImageEnvironment);
    if (!fromEnvironment.empty())
        return ReadFpgaImageFile(fromEnvironment);
    std::vector<std::string> candidates;
    // An empty folder is left out, else the candidate would be a path at the root.
    if (const std::string user = UserFolder(TUserFolder::Data); !user.empty())
        candidates.push_back(user + kImageInDataDir);
    for (const std::string& dir : search.systemDataDirs)
        candidates.push_back(dir + kImageInDataDir);
    for (const std::string& candidate : candidates)
        if (PathExists(candidate))
            return ReadFpgaImageFile(candidate);
    auto builtIn = BuiltInFpgaImage();
    if (!builtIn || builtIn->empty())
        return {std::nullopt, "FPGA image: none given and none built in"};
    return {WithCrc(std::move(*builtIn), "built in"), ""};
}

uint32_t Crc32(const uint8_t* data, size_t length) {
    // The table holds the CRC step for each byte value, low bit first, and is built once at the
    // first call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    // With the start value and this inversion, "123456789" gives CBF43926 and empty data gives 0.
    return ~crc;
}

std::string DescribeFpgaImage(const TFpgaImage& image) {
    // Eight digits and the ending zero; leading zeros are kept, so 0x1A2B prints as 00001A2B.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", image.crc32);
    return image.source + ", " + std::to_string(image.bytes.size()) + " bytes, CRC-32 " + crc;
}

std::string FpgaImageChoiceWords(const TFpgaImageChoice& choice) {
    // The error texts already begin with "FPGA image", so only the description gets the prefix.
    return choice.image ? "FPGA image: " + DescribeFpgaImage(*choice.image) : choice.error;
}
