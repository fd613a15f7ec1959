#pragma once
// Runs the game binary as a user would, for the end-to-end tests of tests/app.

#include <filesystem>
#include <string>
#include <vector>

namespace sp::test {

struct GameRun {
    int status = -1;     // exit status; 128 + the signal when killed by one
    int signal = 0;      // the signal that ended the process, 0 when it exited
    std::string out;     // stdout
    std::string err;     // stderr
    std::string output;  // stdout, then stderr
};

// `args` and `env` are read by the shell; `env` is a list of assignments, e.g. "NAME=value ".
// The binary itself is what is waited for, so a crash shows as a signal, not as a shell status.
GameRun run_game(const std::string& args, const std::string& env = "");

// The game started in the background with `args` (after the binary), its output captured, for
// tests that act on it while it runs (signals, a second copy). Killed when dropped unwaited.
class BackgroundGame {
public:
    // `broken_stdout`: stdout is a pipe nobody reads (a pager that quit); stderr is captured.
    BackgroundGame(const std::vector<std::string>& args, const std::filesystem::path& capture_dir,
                   bool broken_stdout = false);
    ~BackgroundGame();
    BackgroundGame(const BackgroundGame&) = delete;
    BackgroundGame& operator=(const BackgroundGame&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Whether the game has ended, without waiting.
    bool exited();
    void send(int signal) const;
    // Waits for the end (at most `seconds`, then it is killed) and returns how it ended.
    GameRun wait(double seconds = 60);
    // Stdout and stderr so far.
    std::string output() const;

private:
    int pid_ = -1;
    int wait_status_ = 0;
    bool reaped_ = false;
    std::filesystem::path out_;
};

// Whole-file helpers for fixtures; a failure to write is a test failure.
void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

}  // namespace sp::test
