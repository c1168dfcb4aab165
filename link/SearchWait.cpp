/*
 * Wraps the operator's notice so that a long wait on the search lock reaches it as a sentence
 * naming the lock file.
 */
#include "link/SearchWait.h"

#include "platform/SearchLock.h"

void SetSearchWaitNotice(std::function<void(const std::string& text)> notice) {
    // An empty function must not be wrapped: the wrapper would count as set and throw when called.
    if (!notice) {
        SetSearchLockWaitNotice(nullptr);
        return;
    }
    SetSearchLockWaitNotice([notice = std::move(notice)](const std::string& lockPath) {
        notice("waiting: another program is searching for programmers (lock file " + lockPath +
               ")");
    });
}
