#pragma once
// Every message the operator sees goes through ShowMessage: a modal box with the
// text and an OK button, owned by the tester window and titled "ZORVA tester", wide
// enough for the window manager to show that title whole. Tests replace the box with a
// recorder.
#include <QString>

#include <functional>

class QWidget;

void ShowMessage(const QString& text);
// An empty function restores the modal box. Returns the previous function.
std::function<void(const QString&)> SetMessageFunction(std::function<void(const QString&)> show);

// Hears the text of every message before it is shown, whoever shows it (the box, a
// test's recorder, standard error after a quit). One listener per owner.
void AddMessageListener(const void* owner, std::function<void(const QString&)> listen);
void RemoveMessageListener(const void* owner);

inline constexpr const char* kMessageBoxTitle = "ZORVA tester";
// The width a box keeps for its title: the title in a bold face a size larger than the
// program's (the window manager draws it in a face of its own), and the frame's buttons.
int MessageBoxTitleRoom(const QString& title);

// The window the boxes belong to: their parent.
void SetMessageWindow(QWidget* window);

// For a quit: closes the boxes that are open, and from then on writes each message to
// standard error instead of opening a box, so that nothing waits for the operator.
void EndMessageBoxes();
// Boxes open and wait again (for tests that quit and go on).
void ResumeMessageBoxes();
