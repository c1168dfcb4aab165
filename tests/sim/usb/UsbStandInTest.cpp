// The test program really runs Debian's libftdi1 on the stand-in, not on libusb.
#include "UsbSimFixture.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The files mapped into this process whose names start with prefix.
std::set<fs::path> MappedFiles(const std::string& prefix) {
    // A library is listed once per mapped segment; the set folds these lines into one path.
    std::set<fs::path> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The columns before the path hold no slash, so the first one starts it. Anonymous
        // mappings and entries such as [heap] have none and are skipped.
        size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        fs::path file = line.substr(slash);
        if (file.filename().string().starts_with(prefix))
            files.insert(fs::canonical(file));
    }
    return files;
}

// RTLD_DEFAULT searches in the program's own lookup order, so this names the file whose definition
// wins when several libraries export the symbol. A symbol not found gives an empty path, which
// fails the comparison in the test.
fs::path FileDefining(const char* symbol) {
    void* address = dlsym(RTLD_DEFAULT, symbol);
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return {};
    return fs::canonical(info.dli_fname);
}

TEST(UsbStandIn, IsTheOnlyLibusbInTheProcess) {
    EXPECT_EQ(MappedFiles("libusb-1.0.so"), std::set<fs::path>{fs::canonical(ZSIM_USB_LIBRARY)});
}

TEST(UsbStandIn, RunsUnderDebiansLibftdi) {
    std::set<fs::path> libftdi = MappedFiles("libftdi1.so");
    // Checked first because the next line dereferences begin().
    ASSERT_EQ(libftdi.size(), 1u);
    EXPECT_TRUE(libftdi.begin()->string().starts_with("/usr/lib/") ||
                libftdi.begin()->string().starts_with("/lib/"))
        << *libftdi.begin();
}

TEST(UsbStandIn, LibusbSymbolsAndItsOwnControlCallsComeFromIt) {
    fs::path standIn = fs::canonical(ZSIM_USB_LIBRARY);
    for (const char* symbol : {"libusb_init", "libusb_open", "libusb_bulk_transfer",
                               "libusb_control_transfer", "zsim_usb_event_device"})
        EXPECT_EQ(FileDefining(symbol), standIn) << symbol;
}

TEST(UsbStandIn, LibftdiCallsReachIt) {
    // The expectations below compare the whole trace, so it has to start empty.
    ClearSimEnvironment();
    zsim_reset();
    ftdi_context* ctx = ftdi_new();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(EventNames(), std::vector<std::string>{"libusb_init"});
    ftdi_free(ctx);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"libusb_init", "libusb_exit"}));
    zsim_reset();
}

} // namespace
