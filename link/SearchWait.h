#pragma once
// A search or an open of a programmer waits while another program searches (the search
// lock). When that lasts, the operator is told what is being waited for.
#include <functional>
#include <string>

// Told once per long wait: "waiting: another program is searching for programmers
// (lock file /run/user/1000/zorva-tester/FTDI_TULM_SEARCH.lock)".
void SetSearchWaitNotice(std::function<void(const std::string& text)> notice);
