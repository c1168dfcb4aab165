// Every fault the tests can arm, one case each: armed, it shows; then it is gone.
#include "SimFixture.h"
#include "SimStreamBytes.h"

namespace {


// Declared ahead because FaultCase points to functions taking this fixture, while the fixture in
// turn derives from a template over FaultCase.
class SimFaultKinds;

struct FaultCase {
    const char* name;
    // Free functions do the work, so they receive the running fixture as an argument and reach the
    // stream through its public members.
    void (*run)(SimFaultKinds& t);
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The members are public, and the helpers from SimTest are made so by the using declarations,
// because the case functions are not members of the class.
class SimFaultKinds : public SimTest, public ::testing::WithParamInterface<FaultCase> {
  public:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
    }
    using SimTest::Exchange;
    using SimTest::ReadQueued;
    using SimTest::Write;

    void* Handle() const { return handle_; }
    // Returns the raw status so that a case can expect a failure. The bytes are taken by value
    // because FT_Write wants a pointer to non-const data.
    uint32_t WriteStatus(Bytes bytes, uint32_t* written) {
        return FT_Write(handle_, bytes.data(), uint32_t(bytes.size()), written);
    }
    uint32_t QueryStatus(uint32_t* queued) { return FT_GetQueueStatus(handle_, queued); }
    Bytes Status() { return Exchange(kStatusPoll); }
};

TEST_P(SimFaultKinds, ShowsOnceArmed) {
    GetParam().run(*this);
}

void FailNthWrite(SimFaultKinds& t) {
    zsim_fail_write(2);
    // Starting at 99 shows that the failing call really sets the count to 0.
    uint32_t written = 99;
    EXPECT_EQ(t.WriteStatus({0x16}, &written), 0u);
    EXPECT_EQ(t.WriteStatus({0x16, 0x24}, &written), 4u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(t.WriteStatus({0x24}, &written), 0u);
    // The two bytes answer the first and third writes. Had the second got through, its 16 and 24
    // would have added two more.
    EXPECT_EQ(t.ReadQueued(), (Bytes{0x00, 0x00})) << "the failed write reached nothing";
    // The trace holds other calls too, so the writes are picked out. The failed one is recorded as
    // well, with its status 4 and the full bytes offered.
    std::vector<Event> writes;
    for (const Event& e : TraceEvents())
        if (e.name == "FT_Write")
            writes.push_back(e);
    EXPECT_EQ(writes, (std::vector<Event>{{"FT_Write", 0, {0x16}},
                                          {"FT_Write", 4, {0x16, 0x24}},
                                          {"FT_Write", 0, {0x24}}}));
}

void ShortNthWrite(SimFaultKinds& t) {
    // With the button pressed, 16 answers 10 while 24 answers 00, so the reply tells which byte
    // got through.
    zsim_press_button(1);
    zsim_short_write(1);
    uint32_t written = 99;
    // A short write still returns status 0, so the written count is the sole sign of it. The next
    // write goes through whole.
    EXPECT_EQ(t.WriteStatus({0x16, 0x24}, &written), 0u);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(t.ReadQueued(), (Bytes{0x10})) << "only the written byte took effect";
    EXPECT_EQ(t.WriteStatus({0x16, 0x24}, &written), 0u);
    EXPECT_EQ(written, 2u);
}

void FailNextOpen(SimFaultKinds& t) {
    // An open device would refuse a second open with the same status 3, and the retry at the end
    // could not succeed.
    FT_Close(t.Handle());
    zsim_fail_next("FT_Open");
    void* handle = nullptr;
    EXPECT_EQ(FT_Open(0, &handle), 3u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(FT_Open(0, &handle), 0u);
}

void FailNextDeviceInfo(SimFaultKinds& t) {
    zsim_fail_next("FT_GetDeviceInfo");
    uint32_t id = 0;
    char serial[64];
    EXPECT_EQ(FT_GetDeviceInfo(t.Handle(), nullptr, &id, serial, nullptr, nullptr), 4u);
    // A failed call leaves the id untouched. The repeat succeeds, since the fault covers a single
    // call.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(FT_GetDeviceInfo(t.Handle(), nullptr, &id, serial, nullptr, nullptr), 0u);
    EXPECT_EQ(id, 0xA600A003u);
}

void FailNextQueueStatus(SimFaultKinds& t) {
    // One reply is left waiting so that the second query has a count to report.
    t.Write({0x16});
    zsim_fail_next("FT_GetQueueStatus");
    uint32_t queued = 0;
    EXPECT_EQ(t.QueryStatus(&queued), 4u);
    EXPECT_EQ(t.QueryStatus(&queued), 0u);
    EXPECT_EQ(queued, 1u);
}

void FailNextRead(SimFaultKinds& t) {
    t.Write({0x16});
    zsim_fail_next("FT_Read");
    uint8_t byte = 0xEE;
    uint32_t read = 0;
    EXPECT_EQ(FT_Read(t.Handle(), &byte, 1, &read), 4u);
    EXPECT_EQ(read, 0u);
    // The failed read consumed nothing, so the reply to 16 can still be collected.
    EXPECT_EQ(t.ReadQueued(), (Bytes{0x00})) << "the byte stays queued";
}

void Unplug(SimFaultKinds& t) {
    zsim_unplug();
    uint32_t n = 0;
    uint8_t byte = 0;
    EXPECT_EQ(t.WriteStatus({0x16}, &n), 4u);
    EXPECT_EQ(t.QueryStatus(&n), 4u);
    EXPECT_EQ(FT_Read(t.Handle(), &byte, 1, &n), 4u);
    EXPECT_EQ(FT_SetBitMode(t.Handle(), 0, 0x40), 4u);
    // Listing takes no handle and still succeeds, now with a count of 0, whereas the calls on the
    // open handle give 4.
    EXPECT_EQ(FT_ListDevices(&n, nullptr, 0x80000000u), 0u);
    EXPECT_EQ(n, 0u);
    void* handle = nullptr;
    EXPECT_EQ(FT_Open(0, &handle), 2u);
    // The first close reports the I/O error yet still releases the handle, which is why the second
    // gets 1 for an invalid handle.
    EXPECT_EQ(FT_Close(t.Handle()), 4u);
    EXPECT_EQ(FT_Close(t.Handle()), 1u) << "closing freed the handle";
}

void SplitReply(SimFaultKinds& t) {
    zsim_split_next_reply(2);
    t.Write(kStatusPoll);
    uint32_t queued = 0;
    // The first query sees 5 of the 9 bytes and the second sees all 9, so a reader that takes the
    // first count as final would get a partial reply.
    t.QueryStatus(&queued);
    EXPECT_EQ(queued, 5u);
    t.QueryStatus(&queued);
    EXPECT_EQ(queued, 9u);
}

void StrayBytes(SimFaultKinds& t) {
    const uint8_t stray[] = {0xF0};
    zsim_add_stray_bytes(stray, 1);
    // The stray byte comes out ahead of the real reply and shifts it by one position.
    EXPECT_EQ(t.Exchange({0x16}), (Bytes{0xF0, 0x00}));
}

void RaiseFault(SimFaultKinds& t) {
    zsim_raise_fault(0x82);
    EXPECT_EQ(t.Status()[8], 0x82);
    // Error clear, after which byte 8 goes back to the idle CVPP reading of 20.
    t.Write({0x21, 0x80, 0x80, 0x81, 0x92});
    EXPECT_EQ(t.Status()[8], 20);
}

void PressButton(SimFaultKinds& t) {
    zsim_press_button(1);
    EXPECT_EQ(t.Status()[2], 0x10);
    zsim_press_button(0);
    EXPECT_EQ(t.Status()[2], 0x00);
}

void PinInput(SimFaultKinds& t) {
    zsim_set_pin_input(7, 1); // T
    zsim_set_pin_input(2, 1); // I
    EXPECT_EQ(t.Status()[0], 0x04);
    EXPECT_EQ(t.Status()[1], 0x08);
    zsim_set_pin_input(7, -1);
    EXPECT_EQ(t.Status()[1], 0x00);
}

// A case function runs only if it is listed here, and its name string becomes the label printed on
// failure.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimFaultKinds,
    ::testing::Values(FaultCase{"FailNthWrite", FailNthWrite},
                      FaultCase{"ShortNthWrite", ShortNthWrite},
                      FaultCase{"FailNextOpen", FailNextOpen},
                      FaultCase{"FailNextDeviceInfo", FailNextDeviceInfo},
                      FaultCase{"FailNextQueueStatus", FailNextQueueStatus},
                      FaultCase{"FailNextRead", FailNextRead}, FaultCase{"Unplug", Unplug},
                      FaultCase{"SplitReply", SplitReply}, FaultCase{"StrayBytes", StrayBytes},
                      FaultCase{"RaiseFault", RaiseFault}, FaultCase{"PressButton", PressButton},
                      FaultCase{"PinInput", PinInput}),
    CaseName());

} // namespace
