/*
 * Gives every window test a known time, time zone and folders, and puts the environment back
 * afterwards. SetUp redirects the variables before the base fixture runs, so the window is made
 * under them, then Follow pins the feed's clock and starts collecting events. TearDown runs the
 * base first and restores the variables last.
 */
#include "WindowFixture.h"

#include "ui/dialogs/Questions.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Copies the text, since a later setenv may invalidate the pointer getenv returned. No value means
// the variable was not set, which differs from set but empty.
std::optional<std::string> Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

void TWindowFixture::SetUp() {
    savedTz_ = Getenv("TZ");
    savedState_ = Getenv("XDG_STATE_HOME");
    // The C library takes up the new zone at tzset, so the call follows the change here and again
    // in TearDown.
    setenv("TZ", "UTC0", 1);
    tzset();
    ASSERT_TRUE(folder_.isValid());
    setenv("XDG_STATE_HOME", PathFor("state").c_str(), 1);
    savedConfig_ = Getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", PathFor("config").c_str(), 1);
    TControlsFixture::SetUp();
    Follow();
}

void TWindowFixture::TearDown() {
    TControlsFixture::TearDown();
    SetConfirmFunction({});
    SetFileToWriteFunction({});
    Restore("TZ", savedTz_);
    tzset();
    Restore("XDG_STATE_HOME", savedState_);
    Restore("XDG_CONFIG_HOME", savedConfig_);
}

void TWindowFixture::NewWindow() {
    NewForm();
    Follow();
}

// Needed once per window: the clock and the connection belong to that window's feed, so NewWindow
// calls this again.
void TWindowFixture::Follow() {
    Form().Events().SetClock([] {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(kPinnedUnixMs));
    });
    QObject::connect(&Form().Events(), &TEventFeed::Happened, &Form(),
                     [this](const TTesterEvent& event) { events_.push_back(event); });
}

std::vector<TTesterEvent> TWindowFixture::TakeEvents() {
    return std::exchange(events_, {});
}

// Readings are left out of the result but taken from the list all the same.
std::vector<std::string> TWindowFixture::TakeEventTexts() {
    std::vector<std::string> texts;
    for (const TTesterEvent& event : TakeEvents())
        if (event.kind != TEventKind::Reading)
            texts.push_back(event.text.toStdString());
    return texts;
}

std::string TWindowFixture::PathFor(const std::string& name) const {
    return folder_.path().toStdString() + "/" + name;
}

// A file that cannot be opened reads as an empty text.
std::string TWindowFixture::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
