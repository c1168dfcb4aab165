#pragma once
#include <csignal>
#include <sys/resource.h>

// Files of this process may not grow past the limit while it lives: a write beyond it
// fails (EFBIG) as on a disk that has filled up. The signal that would end the process
// is ignored meanwhile.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Set() const { return set_; }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool set_ = false;
};
