// File > Export history... in the window: what the History holds, to the file named,
// judged by sigrok-cli; a name of no known ending gets a message and no file.
#include "WindowFixture.h"

#include "SigrokJudge.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryWindow.h"

#include <QAction>

#include <filesystem>
#include <string>

namespace {

class UiHistoryExport : public TWindowFixture {
  protected:
    void ExportTo(const std::string& path) {
        SetFileToWriteFunction([this, path](const QString& title) {
            titles_.push_back(title.toStdString());
            return QString::fromStdString(path);
        });
        Form().findChild<QAction*>("ActionExportHistory")->trigger();
        SetFileToWriteFunction({});
    }
    std::vector<std::string> titles_;
};

TEST_F(UiHistoryExport, TheHistorysReadingsGoToASessionFileSigrokCliOpens) {
    Tick();
    Form().ui.CheckVDD->click();
    Tick();
    Tick();
    const size_t samples = Form().History().History().Samples().size();
    ASSERT_GE(samples, 3u);
    const std::string path = PathFor("history.sr");
    ExportTo(path);
    EXPECT_EQ(titles_, std::vector<std::string>{"Export history"});
    EXPECT_EQ(TakeMessages(), Messages{});

    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    EXPECT_EQ(show.samplerate, 100);
    ASSERT_EQ(show.channels.size(), 19u);
    EXPECT_EQ(show.channels[0].first, "D");
    // The pinned clock gives every reading the same time: each takes the next slot.
    EXPECT_EQ(show.logicSamples, static_cast<int64_t>(samples));
    const std::vector<double> vdd = SigrokAnalogValues(path, "VDD_V");
    ASSERT_EQ(vdd.size(), samples);
    EXPECT_DOUBLE_EQ(vdd.front(), 0.0) << "VDD off at the first reading";
    EXPECT_NEAR(vdd.back(), 3.0, 1e-6) << "VDD on at 3000 mV at the last";
    const std::vector<std::string> texts = TakeEventTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "history exported to " + path);
}

TEST_F(UiHistoryExport, ANameOfNoKnownEndingGetsAMessageAndNoFile) {
    Tick();
    const std::string path = PathFor("history.txt");
    ExportTo(path);
    EXPECT_EQ(TakeMessages(), Messages{"Cannot export the history: " + path +
                                       ": name the file .sr, .vcd or .csv for its format"});
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
