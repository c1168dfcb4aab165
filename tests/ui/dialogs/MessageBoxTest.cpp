// The modal box as the operator sees it: owned by the tester window, titled as it is.
#include "FormFixture.h"

#include "ui/dialogs/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

using UiMessageBox = TFormFixture;

TEST_F(UiMessageBox, BelongsToTheWindowTitledWholeZorvaTester) {
    TForm1& form = CreateForm();
    form.show();
    SetMessageFunction({});
    struct TSeen {
        QWidget* parent = nullptr;
        std::string title;
        std::string text;
        bool modal = false;
        int width = 0;
    } seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->parentWidget(), box->windowTitle().toStdString(), box->text().toStdString(),
                box->isModal(), box->width()};
        box->done(QMessageBox::Ok);
    });
    ShowMessage("Communication error!");
    EXPECT_EQ(seen.parent, &form);
    EXPECT_EQ(seen.title, "ZORVA tester") << "whatever the window's title names";
    EXPECT_EQ(seen.text, "Communication error!");
    EXPECT_TRUE(seen.modal);
    // Wide enough for the title whole, where the short text alone would not be.
    EXPECT_GE(seen.width, MessageBoxTitleRoom(QStringLiteral("ZORVA tester")));
    EXPECT_GT(MessageBoxTitleRoom(QStringLiteral("ZORVA tester")),
              QFontMetrics(QApplication::font()).horizontalAdvance("ZORVA tester"));
}

} // namespace
