// Clip data: reading and checking it from the scene data, and sampling it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/game_object.h"
#include "core/quote.h"
#include "platform/animation/animation.h"

namespace sp {

namespace {

using json = nlohmann::json;

// Where `t` falls among the keys: between keys `index` and `index + 1`, `f` of the way; on a
// key itself (f = 0) before the first and after the last.
struct KeySpan {
    size_t index;
    float f;
};

template <class K>
KeySpan find_span(const std::vector<K>& keys, float t) {
    if (t <= keys.front().t) return {0, 0.f};
    if (t >= keys.back().t) return {keys.size() - 1, 0.f};
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const K& k) { return time < k.t; });
    const K& b = *next;
    const K& a = *(next - 1);
    return {static_cast<size_t>(next - 1 - keys.begin()), (t - a.t) / (b.t - a.t)};  // keys rise
}

Vec3 sample_vec3(const std::vector<Vec3Key>& keys, float t) {
    const KeySpan s = find_span(keys, t);
    if (s.f == 0.f) return keys[s.index].value;
    return glm::mix(keys[s.index].value, keys[s.index + 1].value, s.f);
}

Quat sample_rotation(const AnimationTrack& track, float t) {
    const std::vector<QuatKey>& keys = track.rotation;
    const KeySpan s = find_span(keys, t);
    if (s.f == 0.f) return keys[s.index].value;
    if (track.rotation_arcs.size() + 1 != keys.size())  // a track not made by the reader
        return slerp_clamped(keys[s.index].value, keys[s.index + 1].value, s.f);
    const Quat from = keys[s.index].value;
    const RotationArc& arc = track.rotation_arcs[s.index];
    if (arc.inv_sin == 0.f) return glm::normalize(from * (1.f - s.f) + arc.to * s.f);
    return (from * std::sin((1.f - s.f) * arc.angle) + arc.to * std::sin(s.f * arc.angle)) *
           arc.inv_sin;
}

// Turns a misspelt optional field into an error instead of leaving it silently unused. Callers
// check that j is an object first.
bool only_keys(const json& j, std::initializer_list<const char*> allowed, const char* what,
               std::string& err) {
    for (const auto& item : j.items()) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* k) { return item.key() == k; })) {
            err = "unknown key " + quote_text(item.key()) + " in " + what;
            return false;
        }
    }
    return true;
}

bool valid_path(std::string_view path) {
    if (path.empty()) return true;
    size_t start = 0;
    // The `<=` gives a trailing slash one more round: for "a/" the second round starts at 2, the
    // size, finds an empty part and fails. For "a" start becomes 2, past the size, and the loop
    // ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end == start) return false;  // "a//b", "/a", "a/"
        start = end + 1;
    }
    return true;
}

// Shortens a time for messages: 1.5 goes from "1.500000" to "1.5", and 2 from "2.000000" through
// "2." to "2".
std::string seconds(float t) {
    std::string s = std::to_string(t);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// Reads one key into the track's channels; `last` is the previous key's time (or -1).
bool load_key(AnimationTrack& track, const json& j, float& last, RefResolver& r, std::string& err) {
    if (!j.is_object()) {
        err = "expected a key {\"t\", \"position\", \"rotation\", \"scale\"}, got " +
              describe_json(j);
        return false;
    }
    if (!only_keys(j, {"t", "position", "rotation", "scale"}, "a key", err)) return false;
    auto t_it = j.find("t");
    if (t_it == j.end()) {
        err = "a key needs its time \"t\"";
        return false;
    }
    float t = 0.f;
    if (!FieldCodec<float>::load(t, *t_it, r, err)) {
        err = "\"t\": " + err;
        return false;
    }
    if (t < 0.f) {
        err = "\"t\": a key's time cannot be negative, got " + describe_json(*t_it);
        return false;
    }
    // The -1 given for the first key skips this test, so a first key at 0 passes. Equal times are
    // refused too, because sample_keys divides by the gap between neighbours.
    if (last >= 0.f && t <= last) {
        err = "keys must be in rising time order: " + seconds(t) + " comes after " + seconds(last);
        return false;
    }
    last = t;
    bool any = false;
    if (auto it = j.find("position"); it != j.end()) {
        Vec3 p;
        // The comma operator stores the prefixed message first and then returns false.
        if (!FieldCodec<Vec3>::load(p, *it, r, err)) return err = "\"position\": " + err, false;
        // Only channels the key names get an entry, so each channel may have fewer keys than the
        // track. A key at 1 with only a rotation leaves positions at 0 and 2 as neighbours, and at
        // 1 the position is still halfway between them.
        track.position.push_back({t, p});
        any = true;
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        Quat q;
        if (!FieldCodec<Quat>::load(q, *it, r, err)) return err = "\"rotation\": " + err, false;
        track.rotation.push_back({t, q});
        any = true;
    }
    if (auto it = j.find("scale"); it != j.end()) {
        Vec3 s;
        if (!FieldCodec<Vec3>::load(s, *it, r, err)) return err = "\"scale\": " + err, false;
        track.scale.push_back({t, s});
        any = true;
    }
    if (!any) {
        err = "the key at " + seconds(t) + " s sets none of \"position\", \"rotation\", \"scale\"";
        return false;
    }
    return true;
}

bool load_track(AnimationTrack& track, const json& j, float& last_time, RefResolver& r,
                std::string& err) {
    if (!j.is_object()) {
        err = "expected a track {\"path\", \"keys\"}, got " + describe_json(j);
        return false;
    }
    if (!only_keys(j, {"path", "keys"}, "a track", err)) return false;
    if (auto it = j.find("path"); it != j.end()) {
        if (!it->is_string()) {
            err =
                "\"path\": expected a text (\"\" for the object itself), got " + describe_json(*it);
            return false;
        }
        track.path = it->get<std::string>();
        if (!valid_path(track.path)) {
            err = "\"path\": " + quote_text(track.path) +
                  " is not a child path: names separated by single '/'";
            return false;
        }
    }
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty()) {
        err = "a track needs \"keys\": a list of at least one key";
        return false;
    }
    float last = -1.f;
    for (size_t i = 0; i < keys->size(); ++i) {
        if (!load_key(track, (*keys)[i], last, r, err)) {
            err = "key " + std::to_string(i) + ": " + err;
            return false;
        }
    }
    for (size_t i = 0; i + 1 < track.rotation.size(); ++i)
        track.rotation_arcs.push_back(rotation_arc(track.rotation[i].value, track.rotation[i + 1].value));
    last_time = last;
    return true;
}

}  // namespace

RotationArc rotation_arc(Quat from, Quat to) {
    float cos_angle = glm::dot(from, to);
    if (cos_angle < 0.f) {  // the other way round is shorter
        to = -to;
        cos_angle = -cos_angle;
    }
    if (cos_angle > 1.f - std::numeric_limits<float>::epsilon()) return {to, 0.f, 0.f};
    const float angle = std::acos(cos_angle);
    return {to, angle, 1.f / std::sin(angle)};
}

TrackPose sample(const AnimationTrack& track, float t) {
    TrackPose p;
    if (!track.position.empty()) p.position = sample_vec3(track.position, t);
    if (!track.rotation.empty()) p.rotation = sample_rotation(track, t);
    if (!track.scale.empty()) p.scale = sample_vec3(track.scale, t);
    return p;
}

// Reads into a local clip and moves it to `v` at the very end, so a failed load leaves `v` as it
// was.
bool FieldCodec<AnimationClipData>::load(AnimationClipData& v, const nlohmann::json& j,
                                         RefResolver& r, std::string& err) {
    if (!j.is_object()) {
        err = "expected " + name() + ", got " + describe_json(j);
        return false;
    }
    AnimationClipData clip;
    if (!only_keys(j, {"name", "length", "wrap", "tracks"}, "a clip", err)) return false;
    auto name_it = j.find("name");
    // The type test must precede get_ref, which throws when the value is not a string.
    if (name_it == j.end() || !name_it->is_string() ||
        name_it->get_ref<const std::string&>().empty()) {
        err = "a clip needs a \"name\": a non-empty text";
        return false;
    }
    clip.name = name_it->get<std::string>();
    const std::string label = "clip " + quote_text(clip.name) + ": ";

    // Kept apart from the length's value because a written 0 is not the same as no length: with a
    // key at 0.5, the first is an error and the second gives a length of 0.5.
    bool has_length = false;
    if (auto it = j.find("length"); it != j.end()) {
        if (!FieldCodec<float>::load(clip.length, *it, r, err)) {
            err = label + "\"length\": " + err;
            return false;
        }
        if (clip.length < 0.f) {
            err = label + "\"length\" cannot be negative, got " + describe_json(*it);
            return false;
        }
        has_length = true;
    }
    if (auto it = j.find("wrap"); it != j.end()) {
        if (!FieldCodec<WrapMode>::load(clip.wrap, *it, r, err)) {
            err = label + "\"wrap\": " + err;
            return false;
        }
    }
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array()) {
        err = label + "needs \"tracks\": a list of tracks";
        return false;
    }
    float last_key = 0.f;
    std::unordered_set<std::string> paths;
    for (size_t i = 0; i < tracks->size(); ++i) {
        AnimationTrack track;
        float last = 0.f;
        if (!load_track(track, (*tracks)[i], last, r, err)) {
            // Each level puts its place in front, so a message reads from the outside in: the
            // clip's label, then "track 0: key 2: " and the cause.
            err = label + "track " + std::to_string(i) + ": " + err;
            return false;
        }
        // One track per path, so two tracks can't both set the same channel of one object. The
        // empty path counts like any other.
        if (!paths.insert(track.path).second) {
            err = label + "track " + std::to_string(i) + ": another track already animates " +
                  (track.path.empty() ? std::string("the object itself") : quote_text(track.path));
            return false;
        }
        // A key exactly at the end is allowed: with a length of 1, a key at 1 passes and one at
        // 1.2 fails.
        if (has_length && last > clip.length) {
            err = label + "track " + std::to_string(i) + " has a key at " + seconds(last) +
                  " s, after the clip's length of " + seconds(clip.length) + " s";
            return false;
        }
        last_key = std::max(last_key, last);
        clip.tracks.push_back(std::move(track));
    }
    // Without a written length the clip ends with its latest key: tracks ending at 0.8 and 1.5
    // give 1.5, and an empty track list gives 0.
    if (!has_length) clip.length = last_key;
    // Has to follow the line above, since a derived length can be 0 as well, as when the only key
    // is at 0.
    if (clip.wrap == WrapMode::loop && clip.length <= 0.f) {
        err = label + "a looping clip needs a length above 0";
        return false;
    }
    v = std::move(clip);
    return true;
}

// Builds the whole list aside and replaces `v` only when every entry has loaded and no name
// repeats. An empty array is valid and gives an empty list.
bool FieldCodec<std::vector<AnimationClipData>>::load(std::vector<AnimationClipData>& v,
                                                      const nlohmann::json& j, RefResolver& r,
                                                      std::string& err) {
    if (!j.is_array()) {
        err = "expected " + name() + ", got " + describe_json(j);
        return false;
    }
    std::vector<AnimationClipData> out(j.size());
    std::unordered_set<std::string> names;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!FieldCodec<AnimationClipData>::load(out[i], j[i], r, err)) {
            err = "entry " + std::to_string(i) + ": " + err;
            return false;
        }
        // Clips are played by name: a second one of a name could never be.
        if (!names.insert(out[i].name).second) {
            err = "entry " + std::to_string(i) + ": another clip is already named " +
                  quote_text(out[i].name);
            return false;
        }
    }
    v = std::move(out);
    return true;
}

// Walks down one level of direct children per path part; an empty path returns the root itself, a
// missing part nullptr. For "a/b", start goes 0, 2, 4 and the loop ends.
GameObject* find_child_path(GameObject& root, std::string_view path) {
    GameObject* at = &root;
    size_t start = 0;
    while (at && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        GameObject* next = nullptr;
        // The first child of that name wins when siblings share it.
        for (GameObject* c : at->children())
            if (c->name() == part) {
                next = c;
                break;
            }
        at = next;
        start = end + 1;
    }
    return at;
}

void copy_pose(const GameObject& from, GameObject& to) {
    for (GameObject* c : to.children()) {
        for (const GameObject* f : from.children()) {
            if (f->name() != c->name()) continue;
            c->set_local_position(f->local_position());
            c->set_local_rotation(f->local_rotation());
            c->set_local_scale(f->local_scale());
            copy_pose(*f, *c);
            break;
        }
    }
}

}  // namespace sp
