#pragma once
// The questions the window asks the operator: a yes/no confirmation and the name of a
// file to write or to open. Like the message box, each is one function that tests replace, so no
// test waits for an operator.
#include <QString>

#include <functional>

class QWidget;

// True when the operator said yes.
bool AskToConfirm(QWidget* parent, const QString& title, const QString& text);
// The file the operator chose to write, or empty when they cancelled. `filter` as
// QFileDialog takes it ("CSV files (*.csv)").
QString AskFileToWrite(QWidget* parent, const QString& title, const QString& suggestedName,
                       const QString& filter);

// The file the operator chose to open, or empty when they cancelled.
QString AskFileToOpen(QWidget* parent, const QString& title, const QString& filter);

using TConfirmFunction = std::function<bool(const QString& text)>;
using TFileFunction = std::function<QString(const QString& title)>;
// An empty function restores the dialog. Each returns the previous function.
TConfirmFunction SetConfirmFunction(TConfirmFunction confirm);
TFileFunction SetFileToWriteFunction(TFileFunction choose);
TFileFunction SetFileToOpenFunction(TFileFunction choose);
