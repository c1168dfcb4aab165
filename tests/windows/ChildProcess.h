#pragma once
// A child program started with pipes on its standard input and output, for the tests that
// need a second process on Windows.
#include <string>

#include <windows.h>

class TChildProcess {
public:
    explicit TChildProcess(const std::string& commandLine);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    // One line of its output, without the line end; empty when it ended first.
    std::string ReadLine();
    // Closes its input; returns its exit code once it has ended.
    DWORD CloseInputAndWait();
    // Ends it at once, as a crash would.
    void Kill();

private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
};
