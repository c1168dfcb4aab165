#pragma once
// The window opened on the simulator's programmer (as for the control tests), with the
// feed's clock pinned and the local time zone UTC, so that every timestamp is known; the
// event log's folder and the config folder are fresh ones per test; every event the feed sends is kept.
#include "ControlsFixture.h"

#include "ui/eventlog/EventFeed.h"

#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// 2026-01-02T03:04:05.678+00:00
inline constexpr int64_t kPinnedUnixMs = 1767323045678;
inline constexpr const char* kPinnedTime = "2026-01-02T03:04:05.678+00:00";

class TWindowFixture : public TControlsFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Texts of the events (readings left out) since the last call, without their time.
    std::vector<std::string> TakeEventTexts();
    std::vector<TTesterEvent> TakeEvents();
    // A path inside this test's own folder.
    std::string PathFor(const std::string& name) const;
    std::string ReadFile(const std::string& path) const;
    // Events go on being kept after a new window.
    void NewWindow();

    QTemporaryDir folder_;

  private:
    void Follow();

    std::vector<TTesterEvent> events_;
    std::optional<std::string> savedTz_;
    std::optional<std::string> savedState_;
    std::optional<std::string> savedConfig_;
};
