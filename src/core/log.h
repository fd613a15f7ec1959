#pragma once
// The runtime log: one line per message on stderr, with a level. Tests capture it with
// LogCapture instead of reading stderr.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

enum class LogLevel { debug = 0, info = 1, warn = 2, error = 3 };

const char* to_string(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

// Lines below this level are dropped (default: info).
void set_min_level(LogLevel level);
LogLevel min_level();

void write(LogLevel level, std::string_view text);

// Concatenates the arguments with operator<< into one line.
template <class... Args>
std::string cat(const Args&... args) {
    std::ostringstream s;
    (s << ... << args);
    return s.str();
}

template <class... Args>
void debug(const Args&... args) {
    if (min_level() <= LogLevel::debug) write(LogLevel::debug, cat(args...));
}
template <class... Args>
void info(const Args&... args) {
    write(LogLevel::info, cat(args...));
}
template <class... Args>
void warn(const Args&... args) {
    write(LogLevel::warn, cat(args...));
}
template <class... Args>
void error(const Args&... args) {
    write(LogLevel::error, cat(args...));
}

}  // namespace log

// While alive, every log line (of every level) is recorded here; lines still go to stderr
// unless `quiet` is set. Captures nest: the innermost one records.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    // True when some line of at least `level` contains `fragment`.
    bool contains(std::string_view fragment, LogLevel level = LogLevel::debug) const;
    std::string joined() const;
    void clear() { lines_.clear(); }

private:
    friend void log::write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
    bool quiet_;
    LogCapture* outer_;
};

}  // namespace sp
