#pragma once
// A program driven line by line through pipes, as a script drives zorva-cli shell.
#include "ChildProcess.h"

#include <string>
#include <vector>

class TLineProcess {
  public:
    // Starts the program with this process's environment plus the given variables.
    TLineProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const TEnvironment& extra);
    ~TLineProcess();
    TLineProcess(const TLineProcess&) = delete;
    TLineProcess& operator=(const TLineProcess&) = delete;

    // Writes the line and its newline, then reads the next line it writes (without the
    // newline). False when it ended or wrote nothing within timeoutMs.
    bool Exchange(const std::string& line, std::string& reply, int timeoutMs);
    // The next line it writes, without writing one first.
    bool ReadLine(std::string& line, int timeoutMs);
    int Pid() const { return pid_; }
    // SIGTERM, then its exit status as Finish gives it.
    int Terminate(int timeoutMs);
    // Closes its input and waits for its exit status (-1 when it did not end by itself).
    int Finish(int timeoutMs);

  private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};
