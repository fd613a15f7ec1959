#pragma once
// The whole game on a headless runtime, with an empty save folder of its own and fresh
// statics, as a new player starts it.

#include <gtest/gtest.h>

#include <memory>

#include "app/game.h"
#include "core/statics.h"
#include "runtime_fixture.h"

namespace sp::app {

class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        reset_statics();
        RuntimeOptions o;
        o.seed = 5;
        o.save_dir = save.path();
        rt = make_game_runtime(o);
    }
    ~GameFixture() override {
        rt.reset();
        reset_statics();
    }

    test::TempDir save{"strikepoint-game"};
    std::unique_ptr<Runtime> rt;
};

}  // namespace sp::app
