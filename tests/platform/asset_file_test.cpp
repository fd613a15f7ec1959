// Asset files on disk: the one reader every asset kind goes through, and each kind refusing a
// FIFO in its file's place at once, with a message naming the file, instead of blocking.

#include "core/asset_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/fields.h"
#include "core/gui.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/scene_loader.h"
#include "hang_guard.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/render/image_file.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Puts plain files, a folder, FIFOs, a link, a device and oversized files where assets are
// expected, and checks that each is read or refused with a reason. The first test calls the shared
// reader directly. The fixture then builds a runtime with an audio service and sends a FIFO
// through scene, template, texture and sound loading. A blocking open of a FIFO waits for a
// writer, and these tests never supply one, so the reads run in the scope of a HangGuard.
void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// mkfifo fails on a path that already exists, so each FIFO needs a name of its own. The ASSERT
// leaves only this helper; the calling test records the failure and goes on.
void make_fifo(const fs::path& file) {
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

TEST(AssetFile, ReadsRegularFilesWholeAndSaysWhatIsWrongWithAnythingElse) {
    test::TempDir dir;
    const fs::path& d = dir.path();
    write_file(d / "plain.json", "{\"objects\": []}");
    write_file(d / "empty.json", "");
    fs::create_directory(d / "folder.json");
    make_fifo(d / "fifo.json");
    // The reader has to judge what a link points to, not the link.
    fs::create_symlink(d / "fifo.json", d / "link_to_fifo.json");
    // Sparse files: the size counts, not the blocks written.
    write_file(d / "limit.bin", "");
    // A file of exactly the limit is accepted, and one byte more is refused.
    fs::resize_file(d / "limit.bin", kMaxAssetFileBytes);
    write_file(d / "huge.bin", "");
    fs::resize_file(d / "huge.bin", kMaxAssetFileBytes + 1);

    // The first file holds 15 bytes. A path below a plain file counts as missing, just like a name
    // that is not there. Joining the folder with the absolute /dev/null drops the folder, so that
    // row reaches the device itself.
    const struct {
        const char* file;
        AssetRead result;
        const char* why;
        size_t size;
    } cases[] = {
        {"plain.json", AssetRead::read, "", 15},
        {"empty.json", AssetRead::read, "", 0},
        {"limit.bin", AssetRead::read, "", kMaxAssetFileBytes},
        {"none.json", AssetRead::missing, "does not exist", 0},
        {"plain.json/inner.json", AssetRead::missing, "does not exist", 0},
        {"folder.json", AssetRead::unusable, "is a folder, not a file", 0},
        {"fifo.json", AssetRead::unusable, "is a FIFO, not a regular file", 0},
        {"link_to_fifo.json", AssetRead::unusable, "is a FIFO, not a regular file", 0},
        {"/dev/null", AssetRead::unusable, "is a device, not a regular file", 0},
        {"huge.bin", AssetRead::unusable, "is larger than 64 MiB, more than an asset file may hold",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = "untouched", why;
        AssetRead result;
        {
            // The guard lives only as long as this block, which keeps the checks below out of its
            // scope.
            test::HangGuard guard;
            result = read_asset_file(d / c.file, bytes, why);
        }
        EXPECT_EQ(result, c.result);
        if (c.result == AssetRead::read) {
            EXPECT_EQ(bytes.size(), c.size);
        } else {
            // The reason must match in full, and it does not name the file; callers put the name
            // in front.
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(bytes, "untouched") << "nothing is handed out from a refused file";
        }
    }
}

// Takes a template reference, so a scene can make the loader read a template file.
struct FxUser : Component {
    TemplateRef effect;
    // The name given here is the key in the scene JSON. Its value template:fx sends the loader to
    // templates/fx.json.
    static void describe(TypeBuilder<FxUser>& t) { t.field("effect", &FxUser::effect); }
};

class AssetKinds : public ::testing::Test {
public:  // the cases below read through it
    AssetKinds() {
        // The type has to be known by name before a scene that uses it is loaded.
        TypeRegistry::global().add<FxUser>("FxUser");
        RuntimeOptions o;
        o.save_dir = save_.path();
        o.asset_dir = assets_.path();
        runtime_ = test::make_headless_runtime(o);
        // The sound clip case dereferences Audio::of without a check, so the service must be in
        // place before any case runs.
        runtime_->add_service(std::make_unique<Audio>(*runtime_));
    }
    Runtime& rt() { return *runtime_; }
    const fs::path& assets() const { return assets_.path(); }

    // The folders are declared first and so are destroyed after the runtime.
    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

// An empty list gives an empty string, so a case that reports nothing fails the search for its
// message.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST_F(AssetKinds, EveryKindRefusesAFifoAtOnceNamingTheFile) {
    // This scene is itself an ordinary file. Only the template it refers to will be a FIFO, so the
    // error has to come from the nested read.
    write_file(assets() / "scenes/uses_fx.json",
               R"({"objects": [{"name": "A", "components": [{"type": "FxUser",
                   "effect": "template:fx"}]}]})");
    const struct {
        const char* kind;
        const char* fifo;  // made in the asset folder
        // Reads the asset as the game does, and returns what was reported.
        std::function<std::string(AssetKinds&, const LogCapture&)> read;
        // A fragment that must occur in what read returns, be that loader errors, log lines or a
        // reason.
        const char* report;
    } cases[] = {
        {"scene", "scenes/level.json",
         [](AssetKinds& t, const LogCapture&) {
             return joined(load_scene_file(t.rt(), "scenes/level.json").errors);
         },
         "scenes/level.json: is a FIFO, not a regular file"},
        {"template", "templates/fx.json",
         [](AssetKinds& t, const LogCapture&) {
             return joined(load_scene_file(t.rt(), "scenes/uses_fx.json").errors);
         },
         "templates/fx.json: is a FIFO, not a regular file"},
        {"texture size for the interface", "textures/hud.png",
         [](AssetKinds&, const LogCapture& log) {
             // The interface still gets a usable size when the image is refused, and the reason
             // goes to the log.
             EXPECT_EQ(gui::texture_size(TextureRef{"hud"}), Gui::kFallbackSize);
             return log.joined();
         },
         "textures/hud.png is a FIFO, not a regular file"},
        {"texture pixels for the renderer", "textures/wall.png",
         [](AssetKinds& t, const LogCapture&) {
             // load_png hands its reason back to the caller and does not name the file, so this
             // row's expected text has no path.
             RgbaImage image;
             std::string why;
             EXPECT_FALSE(load_png(t.assets() / "textures/wall.png", image, why));
             return why;
         },
         "is a FIFO, not a regular file"},
        {"sound clip", "sounds/shot.wav",
         [](AssetKinds& t, const LogCapture& log) {
             // The lookup still yields a clip for a refused file, only one marked as having no
             // file.
             EXPECT_FALSE(Audio::of(t.rt())->clip("shot").has_file());
             return log.joined();
         },
         "sounds/shot.wav is a FIFO, not a regular file"},
        {"sound samples for the mixer", "sounds/boom.wav",
         [](AssetKinds& t, const LogCapture& log) {
             // The dummy driver lets the mixer open without a sound device. It has to be chosen
             // before the mixer is constructed, and it stays set for the rest of the process.
             setenv("SDL_AUDIODRIVER", "dummy", 1);
             SdlMixer mixer;
             EXPECT_TRUE(mixer.live()) << log.joined();
             AudioClip clip;
             // The clip is filled in by hand to bypass the lookup in Audio, so it is the mixer
             // itself that meets the FIFO.
             clip.name = "boom";
             clip.file = t.assets() / "sounds/boom.wav";
             mixer.start(1, clip, VoiceParams{});
             EXPECT_EQ(mixer.playing_voices(), 0u);
             return log.joined();
         },
         "sounds/boom.wav is a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        make_fifo(assets() / c.fifo);
        // A new capture for each row keeps one row's message from satisfying the next.
        LogCapture log;
        std::string report;
        {
            test::HangGuard guard;
            report = c.read(*this, log);
        }
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace sp
