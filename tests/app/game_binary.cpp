/*
 * Starts the game as a child process, captures what it prints and turns its wait status into a
 * GameRun. run_game goes through the shell and blocks until the end, with stdout and stderr in
 * separate files of a temporary folder. BackgroundGame spawns the binary directly and sends its
 * output to a file that can be read while it runs; `exited` polls, and its `reaped_` flag keeps
 * `send`, `wait` and the destructor from signalling a process id that has already been collected.
 */
#include "game_binary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

#include "runtime_fixture.h"

namespace sp::test {

GameRun run_game(const std::string& args, const std::string& env) {
    TempDir capture("strikepoint-run");
    const std::filesystem::path out = capture.path() / "out", err = capture.path() / "err";
    // `exec env` replaces the shell by the game, so the wait status is the game's own.
    const std::string cmd = "exec env " + env + STRIKEPOINT_BINARY + " " + args + " >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    GameRun r;
    const int st = std::system(cmd.c_str());
    // A crash on signal 11 gives status 139, as a shell would report it; if system itself fails,
    // status stays at -1.
    if (st != -1 && WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
        r.status = 128 + r.signal;
    } else if (st != -1 && WIFEXITED(st)) {
        r.status = WEXITSTATUS(st);
    }
    r.out = read_file(out);
    r.err = read_file(err);
    r.output = r.out + r.err;
    return r;
}

BackgroundGame::BackgroundGame(const std::vector<std::string>& args,
                               const std::filesystem::path& capture_dir, bool broken_stdout)
    : out_(capture_dir / "background-game.out") {
    std::vector<std::string> all{STRIKEPOINT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into `all`, which must stay unchanged until the spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Opened first because stdout is then made a copy of it: sharing one file position, the two
    // streams do not overwrite each other.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Close-on-exec keeps the read end out of the game; the copy made as its stdout stays open.
    int pipe_ends[2] = {-1, -1};
    if (broken_stdout && ::pipe2(pipe_ends, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&files, pipe_ends[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0) pid_ = child;
    posix_spawn_file_actions_destroy(&files);
    // With both ends closed here the child's stdout has no reader left.
    for (int fd : pipe_ends)
        if (fd >= 0) ::close(fd);
}

BackgroundGame::~BackgroundGame() {
    if (pid_ > 0 && !exited()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &wait_status_, 0);
    }
}

bool BackgroundGame::exited() {
    if (reaped_ || pid_ <= 0) return true;
    reaped_ = ::waitpid(pid_, &wait_status_, WNOHANG) == pid_;
    return reaped_;
}

void BackgroundGame::send(int signal) const {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

GameRun BackgroundGame::wait(double seconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exited() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!exited()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &wait_status_, 0);
        // Set by hand, as waitpid was called directly; without it the destructor would signal an
        // id that is already freed.
        reaped_ = true;
    }
    GameRun r;
    if (WIFSIGNALED(wait_status_)) {
        r.signal = WTERMSIG(wait_status_);
        r.status = 128 + r.signal;
    } else if (WIFEXITED(wait_status_)) {
        r.status = WEXITSTATUS(wait_status_);
    }
    // Everything captured went to one file, so `err` stays empty even when that file holds only
    // stderr.
    r.output = r.out = output();
    return r;
}

std::string BackgroundGame::output() const { return read_file(out_); }

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    // Checked after close, since buffered bytes may fail only then. ASSERT returns from this
    // function alone, so the calling test goes on, marked as failed.
    ASSERT_TRUE(f) << "cannot write " << file;
}

std::string read_file(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream f(file, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace sp::test
