#include "app/autopilot_console.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>
#include <vector>

namespace sp::app {

namespace {
// Between two refreshes of the status line: often enough to watch, rarely enough not to flood
// a slow terminal when the game runs fast-forward.
constexpr std::chrono::milliseconds kStatusEvery{100};

// A "VmRSS:"-style line of /proc/self/status in MB; -1 where there is none.
long status_megabytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size())) / 1024;
    return -1;
}

// A terminal takes a status line rewritten in place; the browser's console shows each write
// as a line of its own, so there is none there.
bool rewrites_lines(std::FILE* out) {
#ifdef __EMSCRIPTEN__
    (void)out;
    return false;
#else
    return ::isatty(::fileno(out)) == 1;
#endif
}
}  // namespace

// Printed as each mode ends, so a long run shows whether memory stays flat.
// Where the system keeps no such figures (the browser) there is no line.
void AutopilotConsole::report_memory(int mode) {
    const long resident = status_megabytes("VmRSS:"), peak = status_megabytes("VmHWM:");
    if (resident < 0 || peak < 0) return;
    std::fprintf(out_, "mode %d: resident %ld MB, peak %ld MB\n", mode, resident, peak);
}

AutopilotConsole::AutopilotConsole(Autopilot& pilot, std::FILE* out)
    : pilot_(pilot), out_(out), terminal_(rewrites_lines(out)) {}

void AutopilotConsole::clear_status() {
    if (status_width_ == 0) return;
    std::fprintf(out_, "\r%s\r", std::string(status_width_, ' ').c_str());
    status_width_ = 0;
}

void AutopilotConsole::after_frame() {
    std::vector<std::string> lines = pilot_.take_lines();
    if (!lines.empty()) clear_status();
    const std::vector<MissionReport>& reports = pilot_.reports();
    if (reports.size() > reported_ && reported_ > 0 &&
        reports[reported_].mode != reports[reported_ - 1].mode)
        report_memory(reports[reported_ - 1].mode);
    reported_ = reports.size();
    for (const std::string& line : lines) std::fprintf(out_, "%s\n", line.c_str());
    const auto now = std::chrono::steady_clock::now();
    if (terminal_ && (!lines.empty() || now - status_at_ >= kStatusEvery)) {
        status_at_ = now;
        const std::string status = pilot_.status();
        // Padded over the old line's tail, which \r alone would leave on the screen.
        const size_t width = std::max(status.size(), status_width_);
        std::fprintf(out_, "\r%-*s", static_cast<int>(width), status.c_str());
        status_width_ = status.size();
    }
    std::fflush(out_);
}

int AutopilotConsole::finish() {
    after_frame();
    clear_status();
    if (!pilot_.reports().empty()) report_memory(pilot_.reports().back().mode);
    std::fprintf(out_, "%s\n", format_summary(pilot_.reports()).c_str());
    if (!pilot_.finished()) std::fprintf(out_, "autopilot: stopped before its plan was done\n");
    std::fflush(out_);
    return pilot_.stuck().empty() ? 0 : 1;
}

}  // namespace sp::app
