// The yardstick for start-up time and memory: the smallest Qt Widgets program that
// shows a window of the tester's size, reporting its first show the same way.
// With --label the window also shows one line of text, which costs the program the
// font system's start-up, as any window with text pays it.
#include "ui/app/ShownReport.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ReportFirstShowWhenAsked(app);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(479, 437);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        new QLabel(QStringLiteral("Minimal window"), &window);
    window.show();
    return app.exec();
}
