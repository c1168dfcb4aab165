// Loading and binding, against real shared objects built from FakeD2xx.c.
#include "BridgeTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>

namespace {

// Must keep the same order as the list in Slots, since ExpectSlotsBoundTo pairs the two by index.
constexpr const char* kEntryPoints[21] = {
    "FT_Open",
    "FT_ListDevices",
    "FT_SetVIDPID",
    "FT_Close",
    "FT_Read",
    "FT_Write",
    "FT_ResetDevice",
    "FT_Purge",
    "FT_GetQueueStatus",
    "FT_SetLatencyTimer",
    "FT_SetBitMode",
    "FT_GetBitMode",
    "FT_SetUSBParameters",
    "FT_GetDeviceInfo",
    "FT_SetTimeouts",
    "FT_CreateDeviceInfoList",
    "FT_GetDeviceInfoList",
    "FT_SetBaudRate",
    "FT_GetDriverVersion",
    "FT_StopInTask",
    "FT_RestartInTask",
};

// The table's slots in lookup order, as plain addresses.
std::vector<void*> Slots() {
    const TBridgeEntryPoints& t = BridgeEntryPoints();
    // Each slot has its own function type; as plain addresses they fit one vector and compare
    // directly with what dlsym returns.
    auto p = [](auto f) { return reinterpret_cast<void*>(f); };
    return {p(t.FT_Open),
            p(t.FT_ListDevices),
            p(t.FT_SetVIDPID),
            p(t.FT_Close),
            p(t.FT_Read),
            p(t.FT_Write),
            p(t.FT_ResetDevice),
            p(t.FT_Purge),
            p(t.FT_GetQueueStatus),
            p(t.FT_SetLatencyTimer),
            p(t.FT_SetBitMode),
            p(t.FT_GetBitMode),
            p(t.FT_SetUSBParameters),
            p(t.FT_GetDeviceInfo),
            p(t.FT_SetTimeouts),
            p(t.FT_CreateDeviceInfoList),
            p(t.FT_GetDeviceInfoList),
            p(t.FT_SetBaudRate),
            p(t.FT_GetDriverVersion),
            p(t.FT_StopInTask),
            p(t.FT_RestartInTask)};
}

// Every slot against the library's own export under the given prefix.
void ExpectSlotsBoundTo(const std::string& path, const std::string& prefix) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this cannot
    // load it by itself. It does add a reference, which the dlclose at the end returns.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const std::vector<void*> slots = Slots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // With prefix "lin_" the first name looked up is "lin_FT_Open"; with an empty prefix it is
        // "FT_Open".
        void* expected = dlsym(library, (prefix + kEntryPoints[i]).c_str());
        ASSERT_NE(expected, nullptr) << prefix << kEntryPoints[i];
        EXPECT_EQ(slots[i], expected) << "slot " << i + 1 << " " << kEntryPoints[i];
    }
    dlclose(library);
}

DWORD DriverVersion(FT_STATUS* status) {
    DWORD version = 0;
    *status = BridgeEntryPoints().FT_GetDriverVersion(nullptr, &version);
    return version;
}

// Global because a slot takes a plain function pointer, which cannot carry a captured counter. A
// test that reads it sets it to 0 first.
int gListCalls = 0;
FT_STATUS CountingListDevices(void*, void*, DWORD) {
    ++gListCalls;
    return FT_OK;
}

using BridgeLoad = BridgeFixture;

} // namespace

TEST_F(BridgeLoad, PlainLibraryBindsAllTwentyOneSlotsUnderPlainNames) {
    const std::string path = FakePath("plain");
    ASSERT_TRUE(LoadBridgeLibraryFrom(path.c_str(), FakePath("prefixed").c_str()));
    EXPECT_TRUE(BridgeLibraryLoaded());
    ExpectSlotsBoundTo(path, "");
    EXPECT_FALSE(IsLoaded(FakePath("prefixed")));
    // Starts at a value other than FT_OK, so the check below passes only if the call returned
    // success.
    FT_STATUS status = 1;
    EXPECT_EQ(DriverVersion(&status), 0x00011204u); // the library's own, not the fallback
    EXPECT_EQ(status, FT_OK);
}

TEST_F(BridgeLoad, LinExportsAreBoundUnderLinNamesWhicheverFileLoadedThem) {
    // Loaded as the first ("plain") file, yet bound as the prefixed variant.
    const std::string path = FakePath("prefixed");
    // The files are passed in the opposite order to the test above, so binding by position would
    // look for the wrong names.
    ASSERT_TRUE(LoadBridgeLibraryFrom(path.c_str(), FakePath("plain").c_str()));
    ExpectSlotsBoundTo(path, "lin_");
    EXPECT_FALSE(IsLoaded(FakePath("plain")));
}

// The second file would load without trouble. Leaving it alone shows that a library which opens
// but lacks a required entry point ends the search, whereas a file that cannot be opened lets it
// go on.
TEST_F(BridgeLoad, MissingStopInTaskFailsReleasesTheLibraryAndSkipsTheSecondFile) {
    const std::string first = FakePath("nostop");
    const std::string second = FakePath("plain");
    EXPECT_FALSE(LoadBridgeLibraryFrom(first.c_str(), second.c_str()));
    EXPECT_FALSE(BridgeLibraryLoaded());
    EXPECT_FALSE(IsLoaded(first)) << "the library was not released";
    EXPECT_FALSE(IsLoaded(second)) << "the second file was tried";
    EXPECT_EQ(BridgeDeviceCount(), 0u);
}

TEST_F(BridgeLoad, MissingDriverVersionGetsTheFallbackThreeInThePlainVariant) {
    LoadFake("nodriver_plain");
    FT_STATUS status = 1;
    EXPECT_EQ(DriverVersion(&status), 3u);
    EXPECT_EQ(status, FT_OK);
    EXPECT_TRUE(fake.Log().empty()) << "the fallback called the library";
}

TEST_F(BridgeLoad, MissingDriverVersionGetsTheFallbackFourInThePrefixedVariant) {
    LoadFake("nodriver_prefixed");
    FT_STATUS status = 1;
    EXPECT_EQ(DriverVersion(&status), 4u);
    EXPECT_EQ(status, FT_OK);
    EXPECT_TRUE(fake.Log().empty());
}

TEST_F(BridgeLoad, PrefixedLibraryWithoutSetVidPidLoadsWithAnEmptySlot) {
    LoadFake("novidpid_prefixed");
    EXPECT_TRUE(BridgeLibraryLoaded());
    EXPECT_EQ(BridgeEntryPoints().FT_SetVIDPID, nullptr);
    // FT_Open is looked at as well, to tell one empty slot from a table that was never filled.
    EXPECT_NE(BridgeEntryPoints().FT_Open, nullptr);
}

TEST_F(BridgeLoad, PlainLibraryWithoutSetVidPidLoadsWithAnEmptySlot) {
    LoadFake("novidpid_plain");
    EXPECT_TRUE(BridgeLibraryLoaded());
    EXPECT_EQ(BridgeEntryPoints().FT_SetVIDPID, nullptr);
}

TEST_F(BridgeLoad, SetVidPidIsBoundInBothVariants) {
    LoadFake("plain");
    void* library = dlopen(FakePath("plain").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(reinterpret_cast<void*>(BridgeEntryPoints().FT_SetVIDPID),
              dlsym(library, "FT_SetVIDPID"));
    // Returned before the unload, so that this extra reference does not keep the library in the
    // process.
    dlclose(library);
    UnloadBridgeLibrary();
    LoadFake("prefixed");
    library = dlopen(FakePath("prefixed").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(reinterpret_cast<void*>(BridgeEntryPoints().FT_SetVIDPID),
              dlsym(library, "lin_FT_SetVIDPID"));
    dlclose(library);
}

TEST_F(BridgeLoad, SecondLoadReturnsTrueWithoutLoadingOrTouchingTheTable) {
    LoadFake("plain");
    // A marker in a slot shows whether the table is refilled.
    BridgeEntryPoints().FT_ListDevices = CountingListDevices;
    // Taken after the marker is placed: a refill would put the library's own FT_ListDevices back
    // and make the two lists differ.
    const std::vector<void*> before = Slots();
    // One file is loadable and the other lacks an entry point, yet the call must return true, so
    // it cannot have depended on either.
    EXPECT_TRUE(LoadBridgeLibraryFrom(FakePath("prefixed").c_str(), FakePath("nostop").c_str()));
    EXPECT_TRUE(LoadBridgeLibrary());
    EXPECT_EQ(Slots(), before);
    EXPECT_FALSE(IsLoaded(FakePath("prefixed")));
    EXPECT_FALSE(IsLoaded(FakePath("nostop")));
    EXPECT_TRUE(fake.Log().empty());
}

TEST_F(BridgeLoad, SecondFileIsLoadedWhenTheFirstCannotBeLoaded) {
    const std::string second = FakePath("prefixed");
    // The first path does not exist, so dlopen itself fails; this is the case in which the second
    // file gets its turn.
    ASSERT_TRUE(LoadBridgeLibraryFrom("/nonexistent/libftd2xx.so", second.c_str()));
    EXPECT_TRUE(BridgeLibraryLoaded());
    ExpectSlotsBoundTo(second, "lin_");
}

TEST_F(BridgeLoad, NeitherFilePresentFailsAndStaysNotLoaded) {
    EXPECT_FALSE(
        LoadBridgeLibraryFrom("/nonexistent/libftd2xx.so", "/nonexistent/liblin_ftd2xx.so"));
    EXPECT_FALSE(BridgeLibraryLoaded());
    // A later load that finds a file still succeeds.
    EXPECT_TRUE(LoadBridgeLibraryFrom(FakePath("plain").c_str(), nullptr));
}

// The slot is filled although no library is loaded. The count must therefore rest on the loaded
// state, because a test of the slot alone would reach the counting function.
TEST_F(BridgeLoad, DeviceCountBeforeAnyLoadCallsNothingAndIsZero) {
    std::vector<std::string> lines;
    SetTraceObserver([&](std::string_view line) { lines.emplace_back(line); });
    gListCalls = 0;
    BridgeEntryPoints().FT_ListDevices = CountingListDevices;
    EXPECT_EQ(BridgeDeviceCount(), 0u);
    EXPECT_EQ(gListCalls, 0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(BridgeLoad, DeviceCountIsTheLibrarysCountOrZeroWhenListingFails) {
    LoadFake("plain");
    fake.Add(kProgrammerId, "A6041234");
    fake.Add(kProgrammerId, "A6045678");
    EXPECT_EQ(BridgeDeviceCount(), 2u);
    fake.setListFails(1);
    EXPECT_EQ(BridgeDeviceCount(), 0u);
    // Both calls appear in the log, so the second zero comes from the library's refusal and not
    // from skipping the call.
    EXPECT_EQ(fake.Log(),
              (std::vector<std::string>{"FT_ListDevices 80000000", "FT_ListDevices 80000000"}));
}

// Unloads in three states: before a load, after one, and again once the library is gone. The count
// at the end checks that nothing is called through the table afterwards.
TEST_F(BridgeLoad, UnloadReleasesTheLibraryAndIsHarmlessWhenNotLoaded) {
    UnloadBridgeLibrary();
    EXPECT_FALSE(BridgeLibraryLoaded());
    LoadFake("plain");
    UnloadBridgeLibrary();
    EXPECT_FALSE(BridgeLibraryLoaded());
    EXPECT_FALSE(IsLoaded(FakePath("plain")));
    UnloadBridgeLibrary();
    EXPECT_FALSE(BridgeLibraryLoaded());
    EXPECT_EQ(BridgeDeviceCount(), 0u);
}

// The real file names, found through the dynamic loader's search path: a probe
// process runs with LD_LIBRARY_PATH naming a folder of links to fake builds.
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, with "libs" for the links and "empty" as a search path
// that finds nothing. Loading happens in the probe process, since the dynamic loader reads
// LD_LIBRARY_PATH at program start and a change made inside this process would come too late.
class BridgeLoadByName : public ::testing::Test {
  protected:
    void SetUp() override {
        // A machine with FTDI's library installed would answer these names itself.
        for (const char* name : {"libftd2xx.so", "liblin_ftd2xx.so"}) {
            if (void* system = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
                dlclose(system);
                GTEST_SKIP() << name << " is installed on this machine";
            }
        }
        // mkdtemp writes the final name over the X characters, so the string must be writable and
        // root is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "zorva-bridge-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directory(root / "libs");
        fs::create_directory(root / "empty");
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped the test or failed early; root is then still empty
        // and there is nothing to remove.
        if (!root.empty())
            fs::remove_all(root);
    }
    // The link's name decides what the loader finds and the variant decides what it exports, so a
    // test can pair either name with either build.
    void Link(const char* fileName, const std::string& variant) {
        fs::create_symlink(FakePath(variant), root / "libs" / fileName);
    }
    // Runs the probe with LD_LIBRARY_PATH set to the folder (and the working
    // directory set to workDir) and returns its line.
    std::string Probe(const fs::path& searchDir, const fs::path& workDir) {
        // libftdi runs on the stand-in libusb, so its fallback does not depend on this
        // machine's USB subsystem.
        const std::string command = "cd '" + workDir.string() + "' && LD_LIBRARY_PATH='" +
                                    searchDir.string() + ":" ZORVA_USB_STANDIN_DIR "' '" ZORVA_LOAD_PROBE
                                    "'";
        std::string output;
        // If the shell cannot be started the result stays empty, which matches none of the
        // expected lines and fails the test.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            pclose(pipe);
        }
        // Drops the newline that ends the probe's line, so the expected texts can be written
        // without it.
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }
    std::string Probe() { return Probe(root / "libs", root); }

    fs::path root;
};

} // namespace

TEST_F(BridgeLoadByName, FirstFileIsLoadedAndTheSecondLeftAlone) {
    Link("libftd2xx.so", "plain");
    Link("liblin_ftd2xx.so", "prefixed");
    EXPECT_EQ(Probe(), "result=1 loaded=1 first=1 second=0 prefixed=0 backend=D2XX (libftd2xx.so)");
}

TEST_F(BridgeLoadByName, SecondFileIsLoadedWhenTheFirstIsMissing) {
    Link("liblin_ftd2xx.so", "prefixed");
    EXPECT_EQ(Probe(),
              "result=1 loaded=1 first=0 second=2 prefixed=1 backend=D2XX (liblin_ftd2xx.so)");
}

TEST_F(BridgeLoadByName, LinExportsUnderThePlainFileNameBindThePrefixedVariant) {
    Link("libftd2xx.so", "prefixed");
    // Against the plain build under the same name, first= changes from 1 to 2 and prefixed= from 0
    // to 1 while the backend's file name stays, so the line tells the build apart from the name.
    EXPECT_EQ(Probe(), "result=1 loaded=1 first=2 second=0 prefixed=1 backend=D2XX (libftd2xx.so)");
}

// Where no D2XX library is usable, libftdi serves the bridge.
const std::string kFtdiServes =
    "result=1 loaded=1 first=0 second=0 prefixed=0 backend=libftdi1 " LIBFTDI1_VERSION;

// The prefixed build under the second name is usable, so a result naming it would mean the search
// went on. Unlike LoadBridgeLibraryFrom with the same pair of builds, the load here still
// succeeds, through libftdi.
TEST_F(BridgeLoadByName, FirstFileLackingAnEntryPointIsNotUsedNorTheSecondTried) {
    Link("libftd2xx.so", "nostop");
    Link("liblin_ftd2xx.so", "prefixed");
    EXPECT_EQ(Probe(), kFtdiServes);
}

TEST_F(BridgeLoadByName, NeitherFilePresentLeavesItToLibftdi) {
    EXPECT_EQ(Probe(root / "empty", root), kFtdiServes);
}

// A good library lies in the working directory under the right name while the search folder is
// empty, so only a lookup in the working directory could find it. The loader takes an empty entry
// in LD_LIBRARY_PATH for that directory, so the path Probe builds must not contain one.
TEST_F(BridgeLoadByName, TheWorkingDirectoryIsNotSearched) {
    Link("libftd2xx.so", "plain");
    EXPECT_EQ(Probe(root / "empty", root / "libs"), kFtdiServes);
}
