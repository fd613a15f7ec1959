#include "core/scene_json.h"

#include <algorithm>
#include <utility>

#include "core/quote.h"

namespace sp {

namespace {

using json = nlohmann::json;

// Far above any real scene; keeps a hostile file from costing unbounded memory per level.
constexpr size_t kMaxJsonDepth = 512;

std::string pointer_token(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// 1-based line and column of the byte at `offset`.
JsonTextError error_at(std::string_view text, size_t offset, std::string problem) {
    offset = std::min(offset, text.size());
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return {line, offset - line_start + 1, std::move(problem)};
}

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A byte that always ends a token: two tokens around it never run together.
bool json_mark(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

// What the JSON parser cannot be trusted with: NUL bytes end its input silently, and nesting is
// unbounded. Returns the offset of the first such byte with what is wrong, or npos. On the way
// `compact` gets the text without the space between tokens, which the parser would otherwise
// read byte by byte (most of a pretty-printed scene): a space stays only where two tokens
// would run together ("1 2" is no "12"), so the compact text is good JSON exactly when the text
// is, and the same document.
size_t scan_text(std::string_view text, std::string& problem, std::string& compact) {
    compact.resize(text.size());
    char* out = compact.data();
    auto done = [&](size_t at) {
        compact.resize(static_cast<size_t>(out - compact.data()));
        return at;
    };
    size_t depth = 0;
    bool in_string = false, escaped = false, gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            problem = "the file holds a NUL byte: it is not a JSON text";
            return done(i);
        }
        if (in_string) {
            *out++ = c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (json_space(c)) {
            gap = true;
            continue;
        }
        if (gap && out != compact.data() && !json_mark(out[-1]) && !json_mark(c)) *out++ = ' ';
        gap = false;
        *out++ = c;
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                problem = "malformed JSON: lists and objects nest deeper than " +
                          std::to_string(kMaxJsonDepth) + " levels";
                return done(i);
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return done(std::string_view::npos);
}

// The parser's message without its "[json.exception...] parse error at line..." preamble.
std::string parser_message(const std::string& what) {
    std::string_view m = what;
    if (m.starts_with("[json.exception.")) {
        size_t end = m.find("] ");
        if (end != std::string_view::npos) m.remove_prefix(end + 2);
    }
    if (m.starts_with("parse error")) {
        size_t colon = m.find(": ");
        if (colon != std::string_view::npos) m.remove_prefix(colon + 2);
    }
    return one_line(m, 300);
}

// Builds the document like nlohmann's own parser, but also keeps where an error happened (a
// number overflow included) and notes keys given twice, which would silently drop data.
class DomBuilder final : public nlohmann::json_sax<json> {
public:
    explicit DomBuilder(json& root) : root_(root) {}

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t&) override { return add(v); }
    bool string(string_t& v) override { return add(std::move(v)); }
    bool binary(binary_t& v) override { return add(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // The member's place is made now, found once; a key given again keeps its place and
        // takes the later value, as nlohmann's own parser does.
        auto [it, added] = stack_.back()->get_ref<json::object_t&>().try_emplace(std::move(k));
        if (!added) duplicates_.push_back(json_pointer::join(pointer(), it->first));
        member_ = &*it;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::json::exception& ex) override {
        failed_ = true;
        position_ = position;
        message_ = parser_message(ex.what());
        return false;
    }

    bool failed() const { return failed_; }
    // The parser counts bytes read; the offending byte is the last one read.
    size_t error_offset() const { return position_ > 0 ? position_ - 1 : 0; }
    const std::string& message() const { return message_; }
    std::vector<std::string>& duplicates() { return duplicates_; }

private:
    // A list or object's step in the JSON pointer: its key, or (no key) its index in a list.
    // Only a key given twice needs the pointer, so it is spelled out only then.
    struct Step {
        const std::string* key;
        size_t index;
    };

    json* place(json v, Step& step) {
        if (stack_.empty()) {
            root_ = std::move(v);
            step = {nullptr, 0};
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            step = {nullptr, top.size()};
            top.push_back(std::move(v));
            return &top.back();
        }
        step = {&member_->first, 0};
        member_->second = std::move(v);
        return &member_->second;
    }
    bool add(json v) {
        Step unused;
        place(std::move(v), unused);
        return true;
    }
    bool open(json v) {
        Step step;
        json* p = place(std::move(v), step);
        stack_.push_back(p);
        steps_.push_back(step);
        return true;
    }
    bool close() {
        stack_.pop_back();
        steps_.pop_back();
        return true;
    }
    std::string pointer() const {
        std::string p;
        for (size_t i = 1; i < steps_.size(); ++i)
            p += "/" +
                 (steps_[i].key ? pointer_token(*steps_[i].key) : std::to_string(steps_[i].index));
        return p;
    }

    json& root_;
    std::vector<json*> stack_;
    std::vector<Step> steps_;
    json::object_t::value_type* member_ = nullptr;  // the member the next value goes to
    bool failed_ = false;
    size_t position_ = 0;
    std::string message_;
    std::vector<std::string> duplicates_;
};

}  // namespace

namespace json_pointer {
std::string join(const std::string& ptr, std::string_view key) {
    return ptr + "/" + pointer_token(key);
}
std::string join(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }
}  // namespace json_pointer

JsonText parse_json_text(std::string_view text) {
    JsonText out;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        out.error = JsonTextError{0, 0, "the file is empty"};
        return out;
    }
    std::string problem, compact;
    if (size_t at = scan_text(text, problem, compact); at != std::string::npos) {
        out.error = error_at(text, at, std::move(problem));
        return out;
    }
    {
        DomBuilder builder(out.doc);
        if (json::sax_parse(compact, &builder) && !builder.failed()) {
            out.duplicates = std::move(builder.duplicates());
            return out;
        }
    }
    // Not JSON: the text itself is read again for where the problem is in it.
    out.doc = json();
    DomBuilder builder(out.doc);
    bool ok = json::sax_parse(text, &builder);
    if (!ok || builder.failed()) {
        out.error = error_at(text, builder.error_offset(), "malformed JSON: " + builder.message());
        return out;
    }
    out.duplicates = std::move(builder.duplicates());
    return out;
}

}  // namespace sp
