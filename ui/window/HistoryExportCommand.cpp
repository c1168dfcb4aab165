// File > Export history...: the History's samples and markers to a file the operator
// names; its ending chooses the format (.sr, .vcd, .csv).
#include "link/RecordingSample.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryWindow.h"
#include "ui/records/HistoryExport.h"
#include "ui/window/TForm1.h"

void TForm1::ExportHistoryToFile() {
    const QString path = AskFileToWrite(
        this, QStringLiteral("Export history"), QStringLiteral("history.sr"),
        QStringLiteral("sigrok session files (*.sr);;VCD files (*.vcd);;CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    const std::string error = ExportHistory(history_->History(), path.toStdString(),
                                            PinLetterChannels(), bench_.SerialText());
    if (!error.empty()) {
        ShowMessage(
            QStringLiteral("Cannot export the history: %1").arg(QString::fromStdString(error)));
        return;
    }
    events_.Tell(TEventKind::Note, QStringLiteral("history exported to %1").arg(path));
}
