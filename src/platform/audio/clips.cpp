// Clip references in scene data, and what a clip's WAV header tells without decoding it.

#include <algorithm>
#include <cstring>

#include "core/asset_file.h"
#include "core/asset_name.h"
#include "platform/audio/audio.h"

namespace sp {

bool FieldCodec<ClipRef>::load(ClipRef& v, const nlohmann::json& j, RefResolver&,
                               std::string& err) {
    return load_asset_name(v.name, j, err, "sound", "sounds/ (without \".wav\")");
}

// Loads the file and walks its chunks up to the samples. The clip is written only when the data
// chunk is reached, so a false return leaves it unchanged.
bool read_wav_header(const std::filesystem::path& file, AudioClip& clip, std::string& why) {
    std::string bytes;
    if (read_asset_file(file, bytes, why) != AssetRead::read) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // Puts little-endian bytes together one by one, whatever the machine's byte order or the
    // data's alignment: 0x44 0xAC gives 0xAC44 = 44100.
    auto le16 = [](const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; };
    auto le32 = [](const unsigned char* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    // The size test comes first so that neither comparison reads past the end.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        why = "is not a WAV file";
        return false;
    }
    // Chunks follow one another, each padded to an even size; "fmt " comes before "data".
    constexpr size_t kFormatBytes = 16;
    uint32_t byte_rate = 0, sample_rate = 0, channels = 0;
    bool have_format = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const unsigned char* head = data + at;
        const uint32_t length = le32(head + 4);
        const size_t body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The loop condition keeps body within size, so the subtraction can't wrap around.
            // Both the stated length and the bytes really there must cover the fields read below.
            if (length < kFormatBytes || size - body < kFormatBytes) {
                why = "has a broken format chunk";
                return false;
            }
            const unsigned char* fmt = data + body;
            channels = le16(fmt + 2);
            sample_rate = le32(fmt + 4);
            byte_rate = le32(fmt + 8);
            if (channels == 0 || sample_rate == 0 || byte_rate == 0) {
                why = "gives no channels, sample rate or byte rate";
                return false;
            }
            have_format = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The duration needs the byte rate, and have_format also vouches that it is not 0.
            if (!have_format) {
                why = "has its samples before its format";
                return false;
            }
            // Writers that stream set the size to its largest value; the file's end counts.
            const size_t bytes_of_samples = std::min<size_t>(length, size - body);
            // With a byte rate of 88200, 44100 bytes of samples last 0.5 s.
            clip.length = static_cast<float>(static_cast<double>(bytes_of_samples) / byte_rate);
            clip.sample_rate = static_cast<int>(sample_rate);
            clip.channels = static_cast<int>(channels);
            return true;
        }
        // Other chunks are skipped with their padding: a length of 5 moves on by 6. A length that
        // runs past the file ends the loop.
        at = body + length + (length & 1u);
    }
    // Reached when no data chunk was found; a format chunk alone can't give a duration.
    why = have_format ? "has no samples (no data chunk)" : "has no format chunk";
    return false;
}

}  // namespace sp
