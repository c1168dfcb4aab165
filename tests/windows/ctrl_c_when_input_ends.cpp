// Runs a program in a console and presses Ctrl-C for it: the program starts in a process
// group of its own, sharing this console, with the same standard output and error; once
// this program's standard input ends, the group gets a CTRL_C_EVENT. (Wine implements no
// other event for a group.) A new process group starts with Ctrl-C ignored, as a service
// wrapper or a harness starts a program: the program has to take it back itself. The exit
// status is the program's own.
//
// Usage: ctrl_c_when_input_ends PROGRAM [ARGUMENT...]
// Exit status 120 when the program could not be started, 121 when the event could not be
// sent (the reason on standard error).
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

// As the C runtime splits a command line back into arguments.
std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// A console of its own to share, its standard handles kept: the one Wine gives a program
// started from a Linux shell takes no control events.
void OpenConsole() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole())
        return;
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
}

void WaitForEndOfInput() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ctrl_c_when_input_ends PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::string commandLine = Quoted(argv[1]);
    for (int i = 2; i < argc; ++i)
        commandLine += " " + Quoted(argv[i]);
    OpenConsole();

    // The program's input is empty: this program's own input says when to press Ctrl-C.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", argv[1], GetLastError());
        return 120;
    }
    CloseHandle(nothing);
    CloseHandle(process.hThread);

    WaitForEndOfInput();
    // Wine's console now and then loses an event sent to a group; pressing again until the
    // program has ended is what an operator would do too.
    int presses = 0;
    while (WaitForSingleObject(process.hProcess, presses == 0 ? 0 : 200) == WAIT_TIMEOUT) {
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, process.dwProcessId)) {
            std::fprintf(stderr, "cannot send Ctrl-C: error %lu\n", GetLastError());
            TerminateProcess(process.hProcess, 121);
            WaitForSingleObject(process.hProcess, INFINITE);
            return 121;
        }
        ++presses;
    }
    std::fprintf(stderr, "ctrl_c_when_input_ends: Ctrl-C pressed %d time(s)\n", presses);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
