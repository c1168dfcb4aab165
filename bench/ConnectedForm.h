#pragma once
// The tester window in this process, created as the program creates it and brought up
// against the programmer simulator linked into the benchmark. Every figure assumes a
// bring-up that worked, so any message box ends the benchmark.
#include "ui/window/TForm1.h"

#include <memory>

// Before the QApplication: off-screen unless a display or a platform was chosen.
void UseOffscreenUnlessDisplayed();

class TConnectedForm {
  public:
    TConnectedForm();
    ~TConnectedForm();
    TConnectedForm(const TConnectedForm&) = delete;
    TConnectedForm& operator=(const TConnectedForm&) = delete;

    TForm1& Form() { return *form_; }
    // Ends the benchmark unless polling runs on an open programmer.
    void RequirePolling(const char* when);

  private:
    std::unique_ptr<TForm1> form_;
};
