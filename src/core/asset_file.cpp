#include "core/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sp {

namespace {

std::string system_reason(int err) { return std::generic_category().message(err); }

std::string not_regular(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

std::string too_large() {
    return "is larger than " + std::to_string(kMaxAssetFileBytes >> 20) +
           " MiB, more than an asset file may hold";
}

AssetVersion version_of(const struct stat& st) {
    return {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
            static_cast<int64_t>(st.st_ctim.tv_sec), static_cast<int64_t>(st.st_ctim.tv_nsec),
            static_cast<uintmax_t>(st.st_size),      static_cast<uintmax_t>(st.st_ino)};
}

// Closes the descriptor on every return after a successful open. Copying is deleted because two
// owners would close the same number twice.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

AssetRead read_asset_file(const std::filesystem::path& file, std::string& bytes, std::string& why,
                          AssetVersion* version) {
    // Non-blocking, so opening a FIFO returns at once; regular files ignore the flag.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            why = "does not exist";
            return AssetRead::missing;
        }
        why = "cannot be opened (" + system_reason(err) + ")";
        return AssetRead::unusable;
    }
    const OpenFile open_file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = "cannot be read (" + system_reason(errno) + ")";
        return AssetRead::unusable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = not_regular(st.st_mode);
        return AssetRead::unusable;
    }
    if (static_cast<uintmax_t>(st.st_size) > kMaxAssetFileBytes) {
        why = too_large();
        return AssetRead::unusable;
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = "cannot be read (" + system_reason(errno) + ")";
            return AssetRead::unusable;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
        if (data.size() > kMaxAssetFileBytes) {  // it grew while being read
            why = too_large();
            return AssetRead::unusable;
        }
    }
    bytes = std::move(data);
    if (version) *version = version_of(st);
    return AssetRead::read;
}

bool asset_version(const std::filesystem::path& file, AssetVersion& version) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    version = version_of(st);
    return true;
}

}  // namespace sp
