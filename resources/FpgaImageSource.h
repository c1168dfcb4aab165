#pragma once
// Which FPGA configuration image the programmer gets: one named on the command line,
// then ZORVA_FPGA_IMAGE, then $XDG_DATA_HOME/zorva-tester/fpga.bin (~/.local/share when
// unset), then /usr/share/zorva-tester/fpga.bin, then the image built into the program.
// The first that is named or present is used, and a bad one is an error, never skipped:
// falling back to another image would configure the FPGA with something the operator
// did not choose.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// No configuration of the programmer's FPGA comes near this; the limit keeps a wrong
// file (a disk image, a firmware bundle) from being streamed into it for minutes.
inline constexpr uint64_t kMaxFpgaImageBytes = 8u << 20;

struct TFpgaImage {
    std::vector<uint8_t> bytes;
    std::string source; // the file's path, or "built in"
    uint32_t crc32 = 0; // IEEE 802.3, as zip and PNG use it
};

struct TFpgaImageChoice {
    std::optional<TFpgaImage> image;
    std::string error; // set when image is not: names the file and what is wrong
};

struct TFpgaImageSearch {
    std::string option;                                // --fpga-image; empty: not given
    std::vector<std::string> systemDataDirs{"/usr/share"};
};

TFpgaImageChoice ChooseFpgaImage(const TFpgaImageSearch& search);
// Reads one image file, with the checks above.
TFpgaImageChoice ReadFpgaImageFile(const std::string& path);

uint32_t Crc32(const uint8_t* data, size_t length);
// "built in, 132164 bytes, CRC-32 1A2B3C4D" for --version and the About box.
std::string DescribeFpgaImage(const TFpgaImage& image);
// The choice in one line, for --version: "FPGA image: built in, ..." or why it cannot be used.
std::string FpgaImageChoiceWords(const TFpgaImageChoice& choice);
