#pragma once
// Every message the operator sees goes through ShowMessage: a modal box with the
// text and an OK button. Tests replace the box with a recorder.
#include <QString>

#include <functional>

void ShowMessage(const QString& text);
// An empty function restores the modal box. Returns the previous function.
std::function<void(const QString&)> SetMessageFunction(std::function<void(const QString&)> show);
