#pragma once
// What the game binary shows of an autopilot run: each report line on its own as it comes,
// a status line rewritten in place while the output is a terminal, and the summary at the end.

#include <chrono>
#include <cstdio>
#include <string>

#include "app/autopilot.h"

namespace sp::app {

class AutopilotConsole {
public:
    AutopilotConsole(Autopilot& pilot, std::FILE* out);

    Autopilot& pilot() { return pilot_; }
    // After each frame: prints what the autopilot reported; refreshes the status line.
    void after_frame();
    // Prints the summary. The exit status: 0 when the plan could be played, whatever the
    // outcomes, 1 when the autopilot got stuck.
    int finish();

private:
    void clear_status();
    void report_memory(int mode);

    Autopilot& pilot_;
    std::FILE* out_;
    bool terminal_;
    size_t reported_ = 0;      // reports seen so far
    size_t status_width_ = 0;  // characters of the status line now on the terminal
    std::chrono::steady_clock::time_point status_at_{};  // when it was last written
};

}  // namespace sp::app
