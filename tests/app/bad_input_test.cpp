// Bad command lines, bad scene data and a save folder that cannot be made, through the game
// binary: each gives one clear line on stderr naming what is wrong, and a non-zero exit status
// unless the game can go on (without saving); none crashes.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game_binary.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// "@assets" in a row's arguments and message stands for its temporary asset folder.
constexpr const char* kAssets = "@assets";
// Scene rows start the game on the temporary asset folder.
const std::string kRunScene = "--headless --frames 5 --assets @assets ";

// A scene file with one object, `A`, carrying `component`.
std::string scene_with(const std::string& component) {
    // `component` is pasted in as raw JSON, so a row can carry a wrong type or field. The object
    // and its component each come first in their list, which is why TooManyParticles expects the
    // path /objects/0/components/0/count.
    return "{\n  \"objects\": [\n    { \"name\": \"A\", \"components\": [" + component +
           "] }\n  ]\n}\n";
}

// A scene that loads, so StartSceneMissing fails on the file that `--scene 2` asks for and not on
// scene 0. Like kRunScene it must be defined above kRows: strings in one source file are built in
// order, and the table copies them.
const std::string kGoodSplash = scene_with(R"({ "type": "Camera" })");

struct Row {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string args;
    std::map<std::string, std::string> files;  // path in the asset folder -> content
    // 2 when the command line is refused, 1 when the start scene cannot be loaded, 0 when the game
    // runs on.
    int status;
    std::string message;  // the error output holds it, on a line of its own
};

// GoogleTest finds this through the argument's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Scene rows without `--scene` start on scenes/splash.json, so each of them supplies that file. In
// MalformedJson the third line is four spaces, then `{` in column 5 and the stray comma in column
// 6, hence `3:6`. The range rows sit just outside a limit, such as 10001 against 10000, so a limit
// that moves must change here as well. A message may be just the part of the line that matters.
const Row kRows[] = {
    {"UnknownOption", "--bogus", {}, 2, "strikepoint: unknown option '--bogus'"},
    {"OptionWithoutValue", "--seed", {}, 2, "strikepoint: option --seed needs a value"},
    {"BadFrames",
     "--frames -4",
     {},
     2,
     "strikepoint: --frames needs a whole number of 0 or more, got '-4'"},
    {"BadSeed",
     "--seed 12ab",
     {},
     2,
     "strikepoint: --seed needs a whole number of 0 or more, got '12ab'"},
    {"BadWindow",
     "--window 800by600",
     {},
     2,
     "strikepoint: --window needs a size such as 1280x720, got '800by600'"},
    {"BadScene",
     "--scene 6",
     {},
     2,
     "strikepoint: --scene needs a build index from 0 to 5, got '6'"},
    {"AssetsFolderMissing",
     "--headless --assets @assets/missing",
     {},
     2,
     "strikepoint: --assets folder '@assets/missing' does not exist"},
    {"AssetsIsAFile",
     "--headless --assets @assets/notes.txt",
     {{"notes.txt", "x"}},
     2,
     "strikepoint: --assets needs a folder; '@assets/notes.txt' is not one"},
    {"SaveFolderIsAFile",
     "--headless --frames 5 --save-dir @assets/notes.txt",
     {{"notes.txt", "x"}},
     0,
     "strikepoint error: cannot create save folder @assets/notes.txt: Not a directory; progress "
     "will not be saved"},
    {"StartSceneMissing",
     kRunScene + "--scene 2",
     {{"scenes/splash.json", kGoodSplash}},
     1,
     "strikepoint error: scenes/mode1.json: the file does not exist"},
    {"MalformedJson",
     kRunScene,
     {{"scenes/splash.json", "{\n  \"objects\": [\n    {,}\n  ]\n}\n"}},
     1,
     "strikepoint error: scenes/splash.json:3:6: malformed JSON"},
    {"UnknownComponentType",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Jetpack" })")}},
     1,
     R"(strikepoint error: scenes/splash.json: object "A": unknown component type "Jetpack")"},
    {"UnknownField",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Camera", "zoom": 2 })")}},
     1,
     R"(strikepoint error: scenes/splash.json: object "A" > component "Camera": unknown field "zoom")"},
    {"WrongFieldType",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Camera", "field_of_view": "wide" })")}},
     1,
     R"(field "field_of_view": expected a number, got a text "wide")"},
    {"MissingObject",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "CutPos", "Helicopter": "Chopper" })")}},
     1,
     R"(component "CutPos" > field "Helicopter": no object with id or name 'Chopper')"},
    {"MissingTemplate",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Exp", "destroyEffect": "template:boom" })")}},
     1,
     R"(field "destroyEffect": no template 'boom' (templates/boom.json does not exist))"},
    {"BadTemplate",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Exp", "destroyEffect": "template:boom" })")},
      {"templates/boom.json", R"({ "template": { "name": "Boom", "colour": 3 } })"}},
     1,
     R"(strikepoint error: templates/boom.json: object "Boom": unknown key "colour")"},
    {"RequiredReferenceUnset",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "CutPos" })")}},
     1,
     R"(component "CutPos" > field "Helicopter": is required but not set)"},
    {"ListTooShort",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "autorotate", "tavrine": ["A", "A"] })")}},
     1,
     R"(component "autorotate" > field "tavrine": needs at least 8 entries, has 2)"},
    // Counts that size memory stay within their ranges.
    {"TooManyParticles",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "ParticleBurst", "count": 10001 })")}},
     1,
     R"(strikepoint error: scenes/splash.json: object "A" > component "ParticleBurst" > field )"
     R"("count": must be from 0 to 10000, is 10001 (at /objects/0/components/0/count))"},
    {"TooManyBlastPieces",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Explode", "amount": 1001 })")}},
     1,
     R"(component "Explode" > field "amount": must be from 0 to 1000, is 1001)"},
    {"TooManySpawnerCopies",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "Spawner", "maxAmount": 1001 })")}},
     1,
     R"(component "Spawner" > field "maxAmount": must be from 0 to 1000, is 1001)"},
    {"CoverSpotsTooClose",
     kRunScene,
     {{"scenes/splash.json", scene_with(R"({ "type": "CoverFinder", "spacing": 0.05 })")}},
     1,
     R"(component "CoverFinder" > field "spacing": must be from 0.1 to 100, is 0.05)"},
};

// With the folder /tmp/x, `@assets/notes.txt` becomes `/tmp/x/notes.txt`. Each pass searches from
// the start again, so the loop ends only if `folder` does not itself contain the token.
std::string with_assets(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find(kAssets)) != std::string::npos;)
        text.replace(at, std::string(kAssets).size(), folder);
    return text;
}

// The line of `text` that holds `fragment`, or empty when none does.
std::string line_with(const std::string& text, const std::string& fragment) {
    // Take `one`, a newline, then `two three` and a newline, with the fragment `three`: it is
    // found at 8 and the newline before it at 3, so the line begins at 4 and runs 9 characters to
    // the newline at 13.
    const size_t at = text.find(fragment);
    if (at == std::string::npos) return {};
    const size_t newline = text.rfind('\n', at);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    // On a last line without a newline, find gives npos; the count is then huge and substr stops
    // at the end of the text.
    return text.substr(begin, text.find('\n', at) - begin);
}

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, FailsWithAClearMessage) {
    const Row& row = GetParam();
    test::TempDir save("strikepoint-save"), assets("strikepoint-assets");
    for (const auto& [file, content] : row.files) test::write_file(assets.path() / file, content);
    const std::string folder = assets.path().string();

    // The row's arguments come last, so the `--save-dir` in SaveFolderIsAFile follows this one,
    // and that row expects the later folder to be the one used.
    test::GameRun r =
        test::run_game("--save-dir " + save.path().string() + " " + with_assets(row.args, folder));

    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal << "\n" << r.output;
    EXPECT_EQ(r.status, row.status) << r.output;
    // The game prints the real folder, so the expected text gets the same replacement as the
    // arguments.
    const std::string message = with_assets(row.message, folder);
    const std::string line = line_with(r.err, message);
    ASSERT_FALSE(line.empty()) << "stderr lacks: " << message << "\n" << r.err;
    // Rows that expect only a fragment, such as WrongFieldType, still have their whole line
    // checked for the program's prefix.
    EXPECT_TRUE(line.starts_with("strikepoint: ") || line.starts_with("strikepoint error: "))
        << line;
    // Only rows whose scene fails to load must also report that it was not started.
    if (row.status == 1) {
        EXPECT_NE(r.err.find("was not started"), std::string::npos) << r.err;
    }
}

// The row's name replaces GoogleTest's default index, so a failure reads as
// `Rows/BadInput.FailsWithAClearMessage/BadSeed`.
INSTANTIATE_TEST_SUITE_P(Rows, BadInput, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp
