#pragma once
// Timed routines: C++20 coroutines that wait in scaled game time or for one frame.
//
//   sp::Routine CamActive() { co_await sp::wait(0.2f); GunCam->set_active(true); }
//   ... start_routine(CamActive());
//
// A routine runs at once up to its first wait. It belongs to the component that started it
// and ends when that component's object is removed or deactivated; a wait that is over is
// resumed in the frame's routine phase, after the updates.

#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "core/coroutine.h"

namespace sp {

class Component;
class RoutineScheduler;

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// co_await wait(s): resume once `s` seconds of scaled game time have passed, at the earliest
// in the next frame.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }

// co_await next_frame(): resume in the next frame's routine phase.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitFrame next_frame() { return WaitFrame{}; }

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The clock the waits count in; set by the runtime before anything runs.
    void set_clock(const double* now, const uint64_t* frame) {
        now_ = now;
        frame_ = frame;
    }

    // Runs `r` up to its first wait and keeps it if it has not finished.
    void start(Component* owner, Routine r);
    // Ends every routine of `owner` (a routine that is running right now ends at its next wait).
    void cancel_owner(Component* owner);
    // Resumes every routine whose wait is over.
    void run_due();
    // Ends every routine.
    void clear();

    size_t live_count() const { return live_; }

    // Called by the awaitables.
    void suspend_seconds(uint32_t slot, double seconds);
    void suspend_frame(uint32_t slot);

private:
    enum class State : uint8_t { free, running, waiting };
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint32_t serial = 0;
        State state = State::free;
        bool cancelled = false;
    };
    struct Timed {
        double due;
        uint64_t seq;
        uint64_t frame;  // frame the wait began in
        uint32_t slot, serial;
        bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Framed {
        uint64_t frame;
        uint32_t slot, serial;
    };

    uint32_t allocate(Component* owner, Routine::Handle h);
    void resume(uint32_t slot);
    void finish(uint32_t slot);  // destroys the frame and frees the slot

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<Timed>> timed_;
    std::vector<Framed> framed_, framed_spare_;
    std::vector<Timed> deferred_;
    uint64_t seq_ = 0;
    size_t live_ = 0;
    uint32_t next_serial_ = 1;
    const double* now_ = nullptr;
    const uint64_t* frame_ = nullptr;
};

}  // namespace sp
