#include "game_binary.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    ASSERT_TRUE(f) << "cannot write " << file;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace sp::test
