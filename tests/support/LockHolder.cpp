#include "LockHolder.h"

#include "platform/SearchLock.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The holder tells the parent through a pipe once it holds the lock. After a timed hold
// it releases the lock and stays alive until stopped, so the release, not the exit,
// frees it.
pid_t StartLockHolder(const std::string& name, int holdMs) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        TSearchLock lock(name);
        const char taken = lock.Wait(1000) ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        if (holdMs >= 0) {
            usleep(static_cast<useconds_t>(holdMs) * 1000);
            lock.Release();
        }
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    (void)!read(ready[0], &taken, 1);
    close(ready[0]);
    if (taken != 'y') {
        StopProcess(child);
        return -1;
    }
    return child;
}

void StopProcess(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool OtherProcessObtainsLock(const std::string& name, uint32_t waitMs) {
    const pid_t child = fork();
    if (child == 0) {
        TSearchLock lock(name);
        _exit(lock.Wait(waitMs) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
