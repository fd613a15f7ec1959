// Synthesises the game's default sound clips as WAV files (16-bit PCM, mono, 22050 Hz).
//
//   make_sounds OUTPUT_FOLDER
//
// Clips written (NAME.wav):
//   rifle_shot    0.40 s  noise burst, fast decay, low thump
//   pistol_shot   0.30 s  shorter, brighter burst
//   shotgun_shot  0.60 s  long, heavy burst
//   explosion     2.00 s  long low-passed noise with a rumble
//   click         0.04 s  short tick (menus, empty magazine)
//   footstep      0.18 s  soft thud
//   jump          0.25 s  rising blip
//   enemy_shot    0.35 s  falling zap over a burst
//   coin          0.30 s  two bright pings, a fifth apart
//   groan         0.80 s  a falling, buzzy voice under breath noise
//   music_loop    8.00 s  four bars of arpeggiated chords at 120 bpm; loops cleanly
//   mission_music 8.00 s  four driving bars at 120 bpm: kick, hats, pulsing bass, a pad; loops
//   victory_stinger 2.00 s  a rising major fanfare that rings out
//   defeat_stinger  2.40 s  three falling notes and a low, wavering last one
//   hit_tick      0.06 s  a bright, dry tick: the player's shot hit an enemy
//   kill_confirm  0.40 s  a low knock under a falling two-note chime: the shot killed
//   heartbeat     0.90 s  lub-dub of a racing heart; loops cleanly while health is low
//
// The output is the same on every run (a fixed-seed generator, no clock), so builds are
// reproducible and the files need not be kept in the repository.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// Deterministic white noise in [-1, 1]; each clip starts from its own seed.
struct Noise {
    uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// A noise burst whose level falls by e every `decay` seconds, through a one-pole low-pass
// (`tone` 0..1: 1 leaves it bright), with a falling sine thump under it for the body.
Samples gunshot(double seconds, double decay, double tone, double thump_hz, double thump_gain,
                uint32_t seed) {
    Samples s = silence(seconds);
    Noise n{seed};
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += tone * (n.next() - low);
        const double burst = low * std::exp(-t / decay);
        // The thump's pitch drops as it sounds, like a chamber pressure pulse.
        const double f = thump_hz * (1.0 + 1.5 * std::exp(-t / 0.02));
        const double thump = thump_gain * std::sin(2 * kPi * f * t) * std::exp(-t / (decay * 2));
        s[i] = burst + thump;
    }
    return s;
}

Samples explosion() {
    Samples s = silence(2.0);
    Noise n{0x5eed0004u};
    double low1 = 0, low2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Two low-pass stages whose cut-off closes as the blast fades.
        const double a = 0.02 + 0.25 * std::exp(-t / 0.15);
        low1 += a * (n.next() - low1);
        low2 += a * (low1 - low2);
        const double attack = std::min(1.0, t / 0.005);
        const double rumble = 0.6 * std::sin(2 * kPi * 45 * t) * std::exp(-t / 0.5);
        s[i] = attack * (3.0 * low2 + rumble) * std::exp(-t / 0.55);
    }
    return s;
}

Samples click() {
    Samples s = silence(0.04);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = std::sin(2 * kPi * 3000 * t) * std::exp(-t / 0.004);
    }
    return s;
}

Samples footstep() {
    Samples s = silence(0.18);
    Noise n{0x5eed0006u};
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += 0.08 * (n.next() - low);
        const double attack = std::min(1.0, t / 0.004);
        s[i] = attack * (2.0 * low + 0.5 * std::sin(2 * kPi * 90 * t)) * std::exp(-t / 0.04);
    }
    return s;
}

Samples jump() {
    Samples s = silence(0.25);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 220 + 400 * t / 0.25;
        phase += 2 * kPi * f / kRate;
        // Half a sine as the envelope: starts and ends at silence, so no click.
        s[i] = std::sin(phase) * std::sin(kPi * t / 0.25);
    }
    return s;
}

Samples enemy_shot() {
    Samples s = gunshot(0.35, 0.05, 0.5, 90, 0.3, 0x5eed0008u);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 1400 * std::exp(-t / 0.08) + 200;
        phase += 2 * kPi * f / kRate;
        // A square-ish zap, so enemy fire is told apart from the player's.
        s[i] += 0.5 * std::tanh(3 * std::sin(phase)) * std::exp(-t / 0.07);
    }
    return s;
}

Samples coin() {
    Samples s = silence(0.30);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = t < 0.08 ? 1320 : 1980;
        const double since = t < 0.08 ? t : t - 0.08;
        s[i] = std::sin(2 * kPi * f * t) * std::exp(-since / 0.06) * std::min(1.0, since / 0.002);
    }
    return s;
}

Samples groan() {
    Samples s = silence(0.80);
    Noise n{0x5eed0009u};
    double phase = 0, low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 160 - 70 * t / 0.8;
        phase += 2 * kPi * f / kRate;
        low += 0.1 * (n.next() - low);
        // A clipped sine buzzes like a voice; the envelope rises and dies away.
        const double voice = std::tanh(2.5 * std::sin(phase)) + 0.4 * std::sin(3 * phase);
        s[i] = (voice + 1.5 * low) * std::sin(kPi * t / 0.8);
    }
    return s;
}

// Four bars of 4/4 at 120 bpm (exactly 8 s): an arpeggio in eighths over a bass note per bar.
// Every note's envelope reaches zero before the next starts, and the last ends at the loop's
// end, so the loop restarts without a click.
Samples music_loop() {
    constexpr double kBar = 2.0, kEighth = 0.25;
    Samples s = silence(4 * kBar);
    auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
    // A minor, F major, C major, G major: root, third, fifth, octave.
    const int chords[4][4] = {
        {57, 60, 64, 69}, {53, 57, 60, 65}, {48, 52, 55, 60}, {55, 59, 62, 67}};
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    auto add_note = [&](double start, double length, double f, double gain, bool bright) {
        const size_t from = static_cast<size_t>(start * kRate);
        const size_t count = static_cast<size_t>(length * kRate);
        for (size_t k = 0; k < count && from + k < s.size(); ++k) {
            const double t = static_cast<double>(k) / kRate;
            const double env = std::sin(kPi * t / length) * std::exp(-t / (length * 0.6));
            double v = std::sin(2 * kPi * f * t);
            if (bright) v += 0.3 * std::sin(4 * kPi * f * t);
            s[from + k] += gain * env * v;
        }
    };
    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * kBar;
        add_note(start, kBar, hz(chords[bar][0] - 12), 0.5, false);
        for (int e = 0; e < 8; ++e)
            add_note(start + e * kEighth, kEighth, hz(chords[bar][pattern[e]] + 12), 0.3, true);
    }
    return s;
}

double midi_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A brassy tone: a sine with its first few harmonics, the upper ones softer.
double brass(double phase) {
    return std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase) +
           0.15 * std::sin(4 * phase);
}

// Adds a note of `length` seconds at `start`: `tone` of the phase, under an envelope that
// rises over `attack` and falls to exactly zero at the note's end (so notes never click).
void add_tone(Samples& s, double start, double length, double hz, double gain, double attack,
              double (*tone)(double)) {
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    for (size_t k = 0; k < count && from + k < s.size(); ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double env = std::min(1.0, t / attack) * std::pow(1.0 - t / length, 2.0);
        s[from + k] += gain * env * tone(2 * kPi * hz * t);
    }
}

double plain_sine(double phase) { return std::sin(phase); }
double buzzy(double phase) { return std::tanh(2.0 * std::sin(phase)); }

// Four bars at 120 bpm (exactly 8 s) for a fight: a kick on every beat, hats on the
// off-beats, a bass pulsing in eighths and a quiet pad. Every part reaches silence inside its
// own slot and the pad's swell is zero at each bar line, so the loop's seam is silent.
Samples mission_music() {
    constexpr double kBar = 2.0, kBeat = 0.5, kEighth = 0.25;
    Samples s = silence(4 * kBar);
    Noise n{0x5eed000au};
    // A minor, A minor, F major, E major (the raised third pulls back to the start).
    const int roots[4] = {45, 45, 41, 40};
    const int pads[4][3] = {{57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59}};
    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * kBar;
        for (int e = 0; e < 8; ++e) {
            // Root, root, octave, root: the pulse a chase rides on.
            const int note = roots[bar] + (e % 4 == 2 ? 12 : 0);
            add_tone(s, start + e * kEighth, kEighth * 0.9, midi_hz(note), 0.45, 0.004, buzzy);
        }
        for (const int note : pads[bar]) {
            const size_t from = static_cast<size_t>(start * kRate);
            const size_t count = static_cast<size_t>(kBar * kRate);
            for (size_t k = 0; k < count && from + k < s.size(); ++k) {
                const double t = static_cast<double>(k) / kRate;
                s[from + k] +=
                    0.08 * std::sin(kPi * t / kBar) * std::sin(2 * kPi * midi_hz(note) * t);
            }
        }
    }
    for (int beat = 0; beat < 16; ++beat) {
        const size_t kick = static_cast<size_t>(beat * kBeat * kRate);
        double phase = 0;
        for (size_t k = 0; k < static_cast<size_t>(0.15 * kRate); ++k) {
            const double t = static_cast<double>(k) / kRate;
            s[kick + k] += 0.9 * std::sin(phase) * std::pow(1.0 - t / 0.15, 2.0);
            phase += 2 * kPi * (50 + 90 * std::exp(-t / 0.03)) / kRate;
        }
        const size_t hat = static_cast<size_t>((beat * kBeat + kEighth) * kRate);
        double last = 0;
        for (size_t k = 0; k < static_cast<size_t>(0.04 * kRate); ++k) {
            const double t = static_cast<double>(k) / kRate;
            const double v = n.next();
            // The difference of neighbours keeps the hiss and drops the rumble.
            s[hat + k] += 0.15 * (v - last) * std::pow(1.0 - t / 0.04, 3.0);
            last = v;
        }
    }
    return s;
}

// C, E, G in quick steps up to a held high C chord: the mission is won.
Samples victory_stinger() {
    Samples s = silence(2.0);
    const int steps[3] = {60, 64, 67};
    for (int i = 0; i < 3; ++i) add_tone(s, 0.12 * i, 0.2, midi_hz(steps[i]), 0.5, 0.01, brass);
    for (const int note : {60, 64, 67, 72})
        add_tone(s, 0.36, 1.64, midi_hz(note), 0.35, 0.02, brass);
    add_tone(s, 0.36, 1.64, midi_hz(84), 0.1, 0.05, plain_sine);  // a shimmer on top
    return s;
}

// B flat, A, A flat, each shorter than the last, then a long G that wavers and dies away.
Samples defeat_stinger() {
    Samples s = silence(2.4);
    const int steps[3] = {58, 57, 56};
    const double starts[3] = {0.0, 0.42, 0.80};
    for (int i = 0; i < 3; ++i)
        add_tone(s, starts[i], 0.38 - 0.02 * i, midi_hz(steps[i]), 0.6, 0.02, buzzy);
    const size_t from = static_cast<size_t>(1.15 * kRate);
    double phase = 0;
    for (size_t k = 0; from + k < s.size(); ++k) {
        const double t = static_cast<double>(k) / kRate, length = 2.4 - 1.15;
        // A slow vibrato that widens as the note fades: the last breath of the phrase.
        phase += 2 * kPi * midi_hz(55) * (1.0 + 0.012 * t * std::sin(2 * kPi * 5 * t)) / kRate;
        const double env = std::min(1.0, t / 0.03) * std::pow(1.0 - t / length, 2.0);
        s[from + k] += 0.7 * env * (buzzy(phase) + 0.5 * std::sin(phase / 2));
    }
    return s;
}

// A 3.2 kHz blip over a pinch of noise, gone in a few milliseconds: heard over gunfire
// without masking it.
Samples hit_tick() {
    Samples s = silence(0.06);
    Noise n{0x5eed000bu};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.001);
        s[i] = attack * (std::sin(2 * kPi * 3200 * t) + 0.3 * n.next()) * std::exp(-t / 0.008);
    }
    return s;
}

// Heavier than the tick so a kill is told from a hit by ear: a knock, then two chime notes a
// fourth apart, the second lower.
Samples kill_confirm() {
    Samples s = silence(0.40);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double knock = std::sin(2 * kPi * 120 * t) * std::exp(-t / 0.03);
        const double first = std::sin(2 * kPi * 1320 * t) * std::exp(-t / 0.06);
        const double t2 = t - 0.07;
        const double second = t2 < 0 ? 0 : std::sin(2 * kPi * 990 * t2) * std::exp(-t2 / 0.1);
        const double attack = std::min(1.0, t / 0.002);
        // Faded over the last 20 ms so the clip ends in silence.
        const double tail = std::min(1.0, (0.40 - t) / 0.02);
        s[i] = attack * tail * (knock + 0.6 * first + 0.6 * second);
    }
    return s;
}

// Two low thumps (lub, then a softer dub) at the start of a 0.9 s beat; silent before the end,
// so it loops without a click.
Samples heartbeat() {
    Samples s = silence(0.90);
    auto thump = [&](double start, double gain, double hz) {
        for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate - start;
            const double env = std::min(1.0, t / 0.008) * std::exp(-t / 0.05);
            s[i] += gain * env * std::sin(2 * kPi * hz * (1.0 + 0.5 * std::exp(-t / 0.02)) * t);
        }
    };
    thump(0.0, 1.0, 55);
    thump(0.22, 0.7, 48);
    const size_t fade = static_cast<size_t>(0.05 * kRate);
    for (size_t k = 0; k < fade; ++k)
        s[s.size() - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    return s;
}

// Scales to a fixed peak (so every clip is as loud as the others) and writes it.
bool write_wav(const std::filesystem::path& file, const Samples& s) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    const double gain = peak > 0 ? 0.89 / peak : 0;
    const uint32_t data_bytes = static_cast<uint32_t>(s.size() * 2);
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);  // the header and the samples, written once
    auto put16 = [&](uint32_t v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(t[i]));
    };
    tag("RIFF");
    put32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    put32(kRate * 2);  // byte rate
    put16(2);          // block align
    put16(16);         // bits per sample
    tag("data");
    put32(data_bytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767.0);
        put16(static_cast<uint32_t>(static_cast<int16_t>(q)) & 0xffff);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    struct Clip {
        const char* name;
        Samples samples;
    };
    const Clip clips[] = {
        {"rifle_shot", gunshot(0.40, 0.06, 0.6, 70, 0.8, 0x5eed0001u)},
        {"pistol_shot", gunshot(0.30, 0.04, 0.8, 110, 0.5, 0x5eed0002u)},
        {"shotgun_shot", gunshot(0.60, 0.10, 0.4, 55, 1.0, 0x5eed0003u)},
        {"explosion", explosion()},
        {"click", click()},
        {"footstep", footstep()},
        {"jump", jump()},
        {"enemy_shot", enemy_shot()},
        {"coin", coin()},
        {"groan", groan()},
        {"music_loop", music_loop()},
        {"mission_music", mission_music()},
        {"victory_stinger", victory_stinger()},
        {"defeat_stinger", defeat_stinger()},
        {"hit_tick", hit_tick()},
        {"kill_confirm", kill_confirm()},
        {"heartbeat", heartbeat()},
    };
    for (const Clip& c : clips) {
        const auto file = dir / (std::string(c.name) + ".wav");
        if (!write_wav(file, c.samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
