// Clip references in scene data, and what a clip's WAV header tells without decoding it.

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/asset_name.h"
#include "platform/audio/audio.h"

namespace sp {

bool FieldCodec<ClipRef>::load(ClipRef& v, const nlohmann::json& j, RefResolver&,
                               std::string& err) {
    return load_asset_name(v.name, j, err, "sound", "sounds/ (without \".wav\")");
}

bool read_wav_header(const std::filesystem::path& file, AudioClip& clip, std::string& why) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        why = "cannot be read";
        return false;
    }
    auto le16 = [](const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; };
    auto le32 = [](const unsigned char* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
        std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        why = "is not a WAV file";
        return false;
    }
    // Chunks follow one another, each padded to an even size; "fmt " comes before "data".
    uint32_t byte_rate = 0, sample_rate = 0, channels = 0;
    bool have_format = false;
    uintmax_t at = 12;
    while (at + 8 <= size) {
        std::array<unsigned char, 8> head{};
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) break;
        const uint32_t length = le32(head.data() + 4);
        const uintmax_t body = at + 8;
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 16> fmt{};
            if (length < fmt.size() || !in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) {
                why = "has a broken format chunk";
                return false;
            }
            channels = le16(fmt.data() + 2);
            sample_rate = le32(fmt.data() + 4);
            byte_rate = le32(fmt.data() + 8);
            if (channels == 0 || sample_rate == 0 || byte_rate == 0) {
                why = "gives no channels, sample rate or byte rate";
                return false;
            }
            have_format = true;
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (!have_format) {
                why = "has its samples before its format";
                return false;
            }
            // Writers that stream set the size to its largest value; the file's end counts.
            const uintmax_t bytes = std::min<uintmax_t>(length, size - body);
            clip.length = static_cast<float>(static_cast<double>(bytes) / byte_rate);
            clip.sample_rate = static_cast<int>(sample_rate);
            clip.channels = static_cast<int>(channels);
            return true;
        }
        at = body + length + (length & 1u);
    }
    why = have_format ? "has no samples (no data chunk)" : "has no format chunk";
    return false;
}

}  // namespace sp
