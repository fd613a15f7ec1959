/*
 * Runs coroutines from a table of reusable slots. start() takes over the handle and resumes it;
 * each co_await then calls back to queue its slot by due time or by frame. run_due() resumes the
 * slots whose wait is over, and finish() destroys a routine that is done or cancelled and recycles
 * its slot. The clock must be set before the first wait or run_due().
 */
#include "core/routine.h"

#include <algorithm>
#include <exception>

#include "core/component.h"
#include "core/log.h"

namespace sp {

// Logging without rethrowing lets the coroutine reach its final suspend point, where resume() sees
// it done and frees it.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("a timed routine failed: ", e.what());
    } catch (...) {
        log::error("a timed routine failed");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->suspend_seconds(h.promise().slot, seconds);
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->suspend_frame(h.promise().slot);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

uint32_t RoutineScheduler::allocate(Component* owner, Routine::Handle h) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.handle = h;
    s.owner = owner;
    // A fresh serial for each use keeps queue entries of the slot's previous routine from waking
    // this one.
    s.serial = next_serial_++;
    s.state = State::running;
    s.cancelled = false;
    ++live_;
    if (owner) owner->routines_.push_back(slot);
    return slot;
}

void RoutineScheduler::start(Component* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    uint32_t slot = allocate(owner, h);
    h.promise().scheduler = this;
    h.promise().slot = slot;
    resume(slot);
}

void RoutineScheduler::resume(uint32_t slot) {
    Routine::Handle h = slots_[slot].handle;
    slots_[slot].state = State::running;
    // The routine may start others and make slots_ reallocate, so no Slot reference is kept across
    // this call.
    h.resume();
    // The routine is suspended again (or done); it may have been cancelled while it ran.
    Slot& s = slots_[slot];
    if (h.done() || s.cancelled) finish(slot);
}

void RoutineScheduler::finish(uint32_t slot) {
    Slot& s = slots_[slot];
    Routine::Handle h = s.handle;
    if (s.owner) {
        auto& mine = s.owner->routines_;
        auto it = std::find(mine.begin(), mine.end(), slot);
        if (it != mine.end()) {
            *it = mine.back();
            mine.pop_back();
        }
    }
    s.handle = nullptr;
    s.owner = nullptr;
    s.state = State::free;
    s.cancelled = false;
    s.serial = 0;  // stale queue entries no longer match
    free_.push_back(slot);
    --live_;
    // Destroyed last, since destructors of the routine's locals may call back into the scheduler
    // and must find the slot already released.
    if (h) h.destroy();
}

void RoutineScheduler::suspend_seconds(uint32_t slot, double seconds) {
    Slot& s = slots_[slot];
    s.state = State::waiting;
    // At time 3.0 a wait of 0.5 is due at 3.5; equal due times resume in the order the waits
    // began.
    timed_.push(Timed{*now_ + seconds, seq_++, *frame_, slot, s.serial});
}

void RoutineScheduler::suspend_frame(uint32_t slot) {
    Slot& s = slots_[slot];
    s.state = State::waiting;
    framed_.push_back(Framed{*frame_, slot, s.serial});
}

void RoutineScheduler::cancel_owner(Component* owner) {
    // A copy, because finish() removes entries from the owner's list during the loop.
    std::vector<uint32_t> mine = owner->routines_;
    for (uint32_t slot : mine) {
        Slot& s = slots_[slot];
        if (s.state == State::running)
            s.cancelled = true;  // ends when it next waits
        else
            finish(slot);
    }
}

void RoutineScheduler::run_due() {
    const uint64_t frame = *frame_;
    // One-frame waits that began in an earlier frame.
    framed_spare_.clear();
    // Swapped out first, so a routine that waits for another frame joins framed_ and not the list
    // being walked.
    std::swap(framed_, framed_spare_);
    for (const Framed& f : framed_spare_) {
        if (slots_[f.slot].serial != f.serial || slots_[f.slot].state != State::waiting) continue;
        if (f.frame >= frame) {
            framed_.push_back(f);
            continue;
        }
        resume(f.slot);
    }
    // Timed waits that are over; a wait never ends in the frame it began in. The tolerance
    // covers float waits (0.2f is 0.2000000030 s) landing on a frame that ends right at 0.2.
    const double now = *now_ + 1e-6;
    deferred_.clear();
    while (!timed_.empty() && timed_.top().due <= now) {
        Timed t = timed_.top();
        timed_.pop();
        if (slots_[t.slot].serial != t.serial || slots_[t.slot].state != State::waiting) continue;
        if (t.frame >= frame) {
            // Pushing it straight back would put it on top again and the loop would never end.
            deferred_.push_back(t);
            continue;
        }
        resume(t.slot);
    }
    for (const Timed& t : deferred_) timed_.push(t);
}

void RoutineScheduler::clear() {
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        // A running coroutine cannot be destroyed from within itself; resume() finishes it once it
        // suspends.
        if (slots_[slot].state == State::running)
            slots_[slot].cancelled = true;
        else if (slots_[slot].state != State::free)
            finish(slot);
    }
    timed_ = {};
    framed_.clear();
}

}  // namespace sp
