// What the screen says about saving, frame by frame.

#include "platform/save_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/store.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Runs `seconds` of 1/60 s frames in scene `scene`.
void run(SaveNotice& notice, const Store& store, int scene, float seconds) {
    // One call keeps one scene number throughout, so a change of scene happens only between calls.
    for (float t = 0.f; t < seconds; t += 1.f / 60.f) notice.update(store, scene, 1.f / 60.f);
}

TEST(SaveNotice, AFailedSaveIsToldForAWhileAndItsRecoveryToo) {
    test::TempDir dir;
    LogCapture quiet;
    Store store(dir.path());
    SaveNotice notice;
    run(notice, store, 1, 1.f);
    EXPECT_EQ(notice.text(), "") << "nothing to say while saves work";

    const fs::path obstacle = dir.path() / Store::kTempName;
    // A folder with something in it stands where the store puts its temporary file, so the flush
    // fails. Taking away permissions would not stop a test run as root.
    fs::create_directories(obstacle / "inside");
    store.write("a", 1);
    ASSERT_FALSE(store.flush());
    notice.update(store, 1, 1.f / 60.f);
    EXPECT_EQ(notice.text(), store.problem_text());
    EXPECT_NE(notice.text(), "");
    // The scene changes from 1 to 2 here while the problem lasts, and the extra 0.1 s carries the
    // clock past the end of the display time despite rounding.
    run(notice, store, 2, SaveNotice::kShowSeconds + 0.1f);
    EXPECT_EQ(notice.text(), "") << "a failing save is told once, not at every scene";

    fs::remove_all(obstacle);
    ASSERT_TRUE(store.flush());
    notice.update(store, 2, 1.f / 60.f);
    EXPECT_EQ(notice.text(), "Progress saved again");
    run(notice, store, 2, SaveNotice::kShowSeconds + 0.1f);
    EXPECT_EQ(notice.text(), "");
}

TEST(SaveNotice, ASaveInUseIsToldAgainAtEveryScene) {
    test::TempDir dir;
    LogCapture quiet;
    // Order matters: the first store on the folder holds it, and the second finds it in use and
    // cannot write.
    Store holder(dir.path());
    Store second(dir.path());
    ASSERT_FALSE(second.writable());
    SaveNotice notice;
    notice.update(second, 0, 1.f / 60.f);
    EXPECT_NE(notice.text().find("another running copy"), std::string::npos) << notice.text();
    run(notice, second, 0, SaveNotice::kShowSeconds + 0.1f);
    EXPECT_EQ(notice.text(), "");
    // Only the scene number differs from the updates before, so that is what brings the text back.
    notice.update(second, 1, 1.f / 60.f);
    EXPECT_EQ(notice.text(), second.problem_text()) << "the menu says it again";
}

}  // namespace
}  // namespace sp
