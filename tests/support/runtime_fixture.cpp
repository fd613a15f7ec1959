/*
 * Gives each test its own folders and a runtime that starts from the same seed and static records.
 * The statics are reset before the runtime is built and again after it is destroyed, so nothing
 * carries over to the next test.
 */
#include "runtime_fixture.h"

#include <unistd.h>
#include <atomic>
#include <random>

#include "core/statics.h"

namespace sp::test {

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto name = prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                    "-" + std::to_string(rd() % 100000);
        path_ = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        // False also when the name is taken, and then the loop tries another.
        if (std::filesystem::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<Runtime> make_headless_runtime(RuntimeOptions options) {
    auto rt = std::make_unique<Runtime>(std::move(options));
    rt->add_service(std::make_unique<Input>());
    return rt;
}

RuntimeTest::RuntimeTest() {
    reset_statics();
    relaunch();
}

RuntimeTest::~RuntimeTest() {
    runtime_.reset();
    reset_statics();
}

void RuntimeTest::relaunch() {
    runtime_.reset();
    RuntimeOptions o;
    o.seed = 12345;
    o.save_dir = save_dir_.path();
    runtime_ = make_headless_runtime(o);
}

}  // namespace sp::test
