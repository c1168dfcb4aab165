// One recording opened in a History window, off-screen, as File > Open recording... opens
// it: the window made once the start of the file is read. Prints the milliseconds from
// the open to the chart's first paint with readings, and the peak resident memory (KiB)
// once the whole file has been read.
// Usage: bench_history_recording_open FILE [PICTURE.png HOURS]: with a picture, on the
// display there is, the ten minutes that end HOURS into the recording saved as the picture.
#include "PeakMemory.h"

#include "ui/history/HistoryChart.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/RecordingView.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class TFirstPaint : public QObject {
  public:
    TFirstPaint(const THistoryWindow& window, std::chrono::steady_clock::time_point start)
        : window_(window), start_(start) {}
    double Ms() const { return ms_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ms_ < 0 && !window_.Shown().Samples().empty())
            ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                      .count();
        return QObject::eventFilter(watched, event);
    }

  private:
    const THistoryWindow& window_;
    std::chrono::steady_clock::time_point start_;
    double ms_ = -1;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 4)
        return 2;
    const bool picture = argc == 4;
    if (!picture)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    auto* view = new TRecordingView(QString::fromLocal8Bit(argv[1]));
    std::unique_ptr<THistoryWindow> window;
    std::unique_ptr<TFirstPaint> firstPaint;
    QObject::connect(view, &TRecordingView::Ready, [&] {
        window = std::make_unique<THistoryWindow>();
        firstPaint = std::make_unique<TFirstPaint>(*window, start);
        window->Chart().installEventFilter(firstPaint.get());
        window->resize(1000, 700);
        window->ShowRecording(std::unique_ptr<TRecordingView>(view));
        window->show();
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!firstPaint || firstPaint->Ms() < 0 || !view->Finished())
            return;
        check.stop();
        if (picture) {
            while (window->ZoomOut()) {
            }
            window->ScrollByMs(-static_cast<int64_t>(std::atof(argv[3]) * 3600'000) + 600'000);
            QTimer::singleShot(1500, [&] {
                window->grab().save(QString::fromLocal8Bit(argv[2]));
                app.quit();
            });
            return;
        }
        app.quit();
    });
    check.start(5);
    app.exec();
    std::printf("%.2f %ld %lld\n", firstPaint->Ms(), PeakResidentKb(),
                static_cast<long long>(view->SamplesRead()));
    return view->Error().isEmpty() ? 0 : 1;
}
