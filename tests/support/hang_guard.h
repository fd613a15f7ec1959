#pragma once
// Ends the test binary with a message when a step that must return at once blocks instead (a
// read from a FIFO, say), so such a regression fails the suite rather than hanging it.

#include <signal.h>
#include <unistd.h>

namespace sp::test {

class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 10) {
        ::signal(SIGALRM, &on_alarm);
        ::alarm(seconds);
    }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    static void on_alarm(int) {
        static const char kMessage[] = "\nHangGuard: a step that must return at once blocked\n";
        [[maybe_unused]] ssize_t n = ::write(2, kMessage, sizeof kMessage - 1);
        ::_exit(1);
    }
};

}  // namespace sp::test
