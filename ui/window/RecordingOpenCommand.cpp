// File > Open recording...: a recording this program wrote, in a History window of its
// own. The window opens once the start of the file has been read; a file that is not a
// recording, or holds no readings, gives one message and opens nothing.
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/RecordingView.h"
#include "ui/window/TForm1.h"
#include "ui/widgets/WindowPlacement.h"

#include <memory>

void TForm1::OpenRecording() {
    const QString path = AskFileToOpen(
        this, QStringLiteral("Open recording"),
        QStringLiteral("Recordings (*.sr *.vcd *.csv);;sigrok session files (*.sr);;VCD files "
                       "(*.vcd);;CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    auto* view = new TRecordingView(path, this);
    connect(view, &TRecordingView::Ready, this, [this, view, path] {
        if (!view->Range()) {
            const QString error = view->Error();
            view->deleteLater();
            ShowMessage(QStringLiteral("Cannot open the recording: %1")
                            .arg(error.isEmpty() ? QStringLiteral("it holds no readings") : error));
            return;
        }
        auto* window = new THistoryWindow(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        view->setParent(nullptr);
        window->ShowRecording(std::unique_ptr<TRecordingView>(view));
        KeepOnItsScreen(*window);
        window->show();
        window->raise();
        events_.Tell(TEventKind::Note, QStringLiteral("recording %1 opened").arg(path));
    });
}
