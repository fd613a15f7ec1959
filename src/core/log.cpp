/*
 * Sends log lines to stderr and, while a LogCapture exists, also into that capture. The minimum
 * level and the innermost capture are plain globals without locking, so concurrent use needs
 * outside synchronisation.
 */
#include "core/log.h"

#include <cstdio>

namespace sp {

namespace {
LogLevel g_min_level = LogLevel::info;
LogCapture* g_capture = nullptr;
}  // namespace

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::warn:
            return "warning";
        case LogLevel::error:
            return "error";
    }
    return "?";
}

namespace log {

void set_min_level(LogLevel level) { g_min_level = level; }
LogLevel min_level() { return g_min_level; }

void write(LogLevel level, std::string_view text) {
    bool to_stderr = level >= g_min_level;
    if (g_capture) {
        // Stored before any filtering, so a capture also holds lines below the minimum level.
        g_capture->lines_.push_back({level, std::string(text)});
        if (g_capture->quiet_) to_stderr = false;
    }
    if (to_stderr) {
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "strikepoint %s: %.*s\n", to_string(level), int(text.size()),
                     text.data());
    }
}

}  // namespace log

// Captures nest: each remembers the one it replaces and restores it when destroyed, so they must
// end in reverse order.
LogCapture::LogCapture(bool quiet) : quiet_(quiet), outer_(g_capture) { g_capture = this; }

LogCapture::~LogCapture() { g_capture = outer_; }

bool LogCapture::contains(std::string_view fragment, LogLevel level) const {
    for (const auto& l : lines_)
        if (l.level >= level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::string LogCapture::joined() const {
    std::string out;
    for (const auto& l : lines_) {
        out += to_string(l.level);
        out += ": ";
        out += l.text;
        out += '\n';
    }
    return out;
}

}  // namespace sp
