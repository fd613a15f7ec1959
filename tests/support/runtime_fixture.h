#pragma once
// A headless runtime for tests: temporary save folder, seeded random generator, scripted
// input and the game's static records back at their launch values.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/runtime.h"
#include "platform/input/input.h"

namespace sp::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "strikepoint-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Builds a runtime with the standard headless services.
std::unique_ptr<Runtime> make_headless_runtime(RuntimeOptions options);

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest();
    ~RuntimeTest() override;

    Runtime& rt() { return *runtime_; }
    Input& input() { return *Input::of(*runtime_); }
    ScriptedInput& script() { return input().scripted(); }
    const std::filesystem::path& save_dir() const { return save_dir_.path(); }
    // Replaces the runtime by a new one on the same save folder (a relaunch).
    void relaunch();

    // Runs frames of one fixed step each until `n` more fixed steps have run.
    void run_fixed_steps(uint64_t n) {
        const double step = GameTime::kFixedStep;
        const uint64_t target = rt().time().fixed_step_count() + n;
        for (uint64_t guard = 0; rt().time().fixed_step_count() < target && guard < 4 * n + 8;
             ++guard)
            rt().step_frame(step);
        ASSERT_EQ(rt().time().fixed_step_count(), target);
    }

    TempDir save_dir_{"strikepoint-save"};
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace sp::test
