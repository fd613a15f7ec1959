// The text of a scene file as JSON: where a broken text is broken, and which keys are given
// twice, named by JSON pointers whose steps are escaped.

#include "core/scene_json.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sp {
namespace {

// Feeds JSON text to parse_json_text and checks the JsonText that comes back: either an error with
// line, column and problem, or a document with the pointers of keys given twice. The broken texts
// run as one parameterised test over BrokenText rows; plain tests cover duplicate keys, the
// greatest allowed depth and the escaping of pointer steps. Lines and columns count from 1.
struct BrokenText {
    const char* name;
    std::string text;
    size_t line, column;  // 0, 0: the problem has no place
    std::string problem;  // how the problem starts
};

void PrintTo(const BrokenText& c, std::ostream* os) { *os << c.name; }

class BrokenJsonText : public ::testing::TestWithParam<BrokenText> {};

TEST_P(BrokenJsonText, IsPlacedAtTheOffendingByte) {
    const BrokenText& c = GetParam();
    JsonText parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed.error.has_value());
    EXPECT_EQ(parsed.error->line, c.line);
    EXPECT_EQ(parsed.error->column, c.column);
    // The rest of the message may hold the parser's own wording, so a case gives just the start.
    EXPECT_EQ(parsed.error->problem.substr(0, c.problem.size()), c.problem)
        << parsed.error->problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenJsonText,
    ::testing::Values(
        BrokenText{"Blank", " \r\n\t", 0, 0, "the file is empty"},
        BrokenText{"TrailingComma", "{\n  \"a\": [1,\n  ]\n}", 3, 3, "malformed JSON: "},
        BrokenText{"NulOnSecondLine", std::string("{\n \"a\"\0}", 8), 2, 5,
                   "the file holds a NUL byte"},
        BrokenText{"NulInsideAString", std::string("[\"a\0\"]", 6), 1, 4,
                   "the file holds a NUL byte"},
        BrokenText{"BracketInAStringDoesNotNest", "[\"" + std::string(600, '[') + "\"] x", 1, 606,
                   "malformed JSON: "},
        BrokenText{"EscapedQuoteStaysInTheString", "[\"\\\"" + std::string(600, '[') + "\"] x", 1,
                   608, "malformed JSON: "},
        BrokenText{"NestsTooDeep", std::string(513, '[') + std::string(513, ']'), 1, 513,
                   "malformed JSON: lists and objects nest deeper than 512 levels"},
        BrokenText{"NumberOverflow", "[0,\n1e400]", 2, 5, "malformed JSON: number overflow"},
        // Space between tokens is read past, but never joins two of them into one.
        BrokenText{"SpacedNumbers", "[1 2]", 1, 4, "malformed JSON: "},
        BrokenText{"SpacedMinus", "[-\n1]", 1, 3, "malformed JSON: "},
        BrokenText{"SpacedExponent", "[1 e5]", 1, 4, "malformed JSON: "},
        BrokenText{"SpacedWord", "[tr\tue]", 1, 4, "malformed JSON: "},
        BrokenText{"NewlineInAText", "[\"a\nb\"]", 1, 4, "malformed JSON: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonText, KeysGivenTwiceAreNamedByEscapedPointersAndTheLaterValueIsKept) {
    JsonText parsed =
        parse_json_text(R"({"a/b": [0, {"x~": 1, "y": 2, "x~": 3}], "n": 1, "n": {"n": 4}})");
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->problem;
    // Keys are counted per object, so the inner n is no duplicate of the outer one.
    EXPECT_EQ(parsed.duplicates, (std::vector<std::string>{"/a~1b/1/x~0", "/n"}));
    EXPECT_EQ(parsed.doc["a/b"][1]["x~"], 3);
    EXPECT_EQ(parsed.doc["n"]["n"], 4);
}

TEST(JsonText, SpaceBetweenTokensIsNothingAndSpaceInTextsStays) {
    JsonText parsed =
        parse_json_text("{\n \"a b\" :\t[ 1 ,\r\n -2.5e1 , true , null ,\" x \"] }\n");
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->problem;
    EXPECT_EQ(parsed.doc, nlohmann::json::parse(R"({"a b": [1, -25.0, true, null, " x "]})"));
}

TEST(JsonText, DeepButAllowedNestingParses) {
    JsonText parsed = parse_json_text(std::string(512, '[') + std::string(512, ']'));
    EXPECT_FALSE(parsed.error.has_value());
    EXPECT_TRUE(parsed.duplicates.empty());
}

TEST(JsonPointer, JoinEscapesTildeBeforeSlash) {
    // With the slash escaped first, ~/ would turn into ~~1 and then ~0~01.
    EXPECT_EQ(json_pointer::join("/objects", "~/"), "/objects/~0~1");
    EXPECT_EQ(json_pointer::join("", "a"), "/a");
    EXPECT_EQ(json_pointer::join("/objects", size_t{12}), "/objects/12");
}

}  // namespace
}  // namespace sp
