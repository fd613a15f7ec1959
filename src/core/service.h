#pragma once
// Services plug a platform system (input, physics, UI, audio, rendering) into the frame loop.
// Each hook runs at its place in the frame order of the runtime:
//   1. begin_frame: input is sampled
//   2. per fixed step, after every fixed update: fixed_step (physics, then contact callbacks)
//   3. starts, updates, routines, late updates (components)
//   4. begin_gui, GUI callbacks, then draw
//   5. deferred removals, then a pending scene load

namespace sp {

class Runtime;
class GameObject;

class Service {
public:
    virtual ~Service() = default;
    virtual void begin_frame(Runtime&) {}
    virtual void fixed_step(Runtime&, float /*step*/) {}
    // Right before the frame's GUI callbacks run.
    virtual void begin_gui(Runtime&) {}
    virtual void draw(Runtime&) {}
    // An object (with its children) was marked for removal at the end of the frame.
    virtual void removal_requested(GameObject&) {}
    // An object's layer changed.
    virtual void layer_changed(GameObject&) {}
    // The current scene is about to be replaced.
    virtual void scene_unloading(Runtime&) {}
};

}  // namespace sp
