#pragma once
// Runs the game binary as a user would, for the end-to-end tests of tests/app.

#include <filesystem>
#include <string>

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

// Whole-file helpers for fixtures; a failure to write is a test failure.
void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

}  // namespace sp::test
