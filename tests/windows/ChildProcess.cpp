/*
 * Runs a child program with two pipes as its standard input and output and keeps the parent's
 * ends, so a test can read its lines, end its input and collect its exit code. process_ stays null
 * when a pipe or the process cannot be made; the destructor ends the child before it closes the
 * handles.
 */
#include "ChildProcess.h"

TChildProcess::TChildProcess(const std::string& commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &input_, &inherit, 0) ||
        !CreatePipe(&output_, &childOutput, &inherit, 0))
        return;
    // The parent's ends are not inherited: a child holding a copy of input_ would never see its
    // own input end.
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::string line = commandLine;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
        process_ = info.hProcess;
        CloseHandle(info.hThread);
    }
    // With these copies closed only the child's side holds the pipe's far end, so ReadLine stops
    // when the child ends instead of blocking.
    CloseHandle(childInput);
    CloseHandle(childOutput);
}

TChildProcess::~TChildProcess() {
    if (process_) {
        Kill();
        CloseHandle(process_);
    }
    if (input_)
        CloseHandle(input_);
    if (output_)
        CloseHandle(output_);
}

std::string TChildProcess::ReadLine() {
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (ReadFile(output_, &c, 1, &read, nullptr) && read == 1 && c != '\n')
        if (c != '\r')
            line += c;
    return line;
}

DWORD TChildProcess::CloseInputAndWait() {
    CloseHandle(input_);
    input_ = nullptr;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void TChildProcess::Kill() {
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, INFINITE);
}
