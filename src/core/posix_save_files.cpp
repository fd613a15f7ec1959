#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/save_files.h"

namespace sp {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::strerror(err); }

// A rename that never replaces a file already at `to`. Where the C library has no such call
// (the browser's), it fails with ENOSYS like a kernel without one.
bool rename_no_replace([[maybe_unused]] const fs::path& from, [[maybe_unused]] const fs::path& to) {
#if defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}

// Takes the error as a value because callers close the descriptor first, and close() may change
// errno.
FileBytes unreadable(int err) {
    FileBytes f;
    f.state = FileBytes::State::unreadable;
    f.problem = errno_text(err);
    return f;
}

// Loops because write() may accept only part of the data; a call interrupted by a signal is
// retried. On failure errno is left for the caller to save before it cleans up. Empty data
// succeeds without a write.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Returns false in every case, so replace() can log and leave in one statement.
bool save_failed(const char* what, const fs::path& path, int err) {
    log::error("saving progress failed: cannot ", what, " ", path.string(), ": ", errno_text(err));
    return false;
}

bool rename_failed(const fs::path& from, const fs::path& to, int err) {
    log::error("saving progress failed: cannot rename ", from.string(), " to ", to.string(), ": ",
               errno_text(err));
    return false;
}

class PosixSaveFiles final : public SaveFiles {
public:
    ~PosixSaveFiles() override { release(); }

    FileBytes read(const fs::path& file, size_t max_size) override {
        // Non-blocking, so a FIFO in place of the save cannot hang the game; regular files
        // ignore the flag.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            // A missing file or folder returns the untouched FileBytes, which keeps it apart from
            // a file that exists but cannot be opened.
            if (err == ENOENT || err == ENOTDIR) return {};
            return unreadable(err);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            return unreadable(err);
        }
        FileBytes out;
        // The type comes from the open descriptor, not the path, so the file checked is the very
        // one read below.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            out.state = FileBytes::State::not_regular;
            return out;
        }
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                ::close(fd);
                return unreadable(err);
            }
            if (n == 0) break;
            out.content.append(buf, static_cast<size_t>(n));
            // Counting the bytes read, not the reported size, also catches a file that grows
            // meanwhile. Exactly max_size bytes pass, and at most one extra buffer is held before
            // giving up.
            if (out.content.size() > max_size) {
                ::close(fd);
                out.content.clear();
                out.state = FileBytes::State::too_large;
                return out;
            }
        }
        ::close(fd);
        out.state = FileBytes::State::read;
        // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
        out.modified_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
        return out;
    }

    // Tries numbered names in turn, so "a.sav" becomes "a.sav.damaged-1", or "-2" if that is
    // taken. Returns the new path, or an empty one on failure, with the reason logged.
    fs::path move_aside(const fs::path& file) override {
        for (int n = 1; n <= 100000; ++n) {
            fs::path target = file;
            target += ".damaged-" + std::to_string(n);
            struct stat st {};
            // lstat does not follow links, so a dangling link also counts as a taken name.
            if (::lstat(target.c_str(), &st) == 0) continue;
            if (rename_no_replace(file, target)) return target;
            int err = errno;
            // Something took the name after the lstat; go on to the next number.
            if (err == EEXIST) continue;
            if (err == EINVAL || err == ENOSYS) {
                // File system without no-replace renames; the lstat above checked the name is
                // free.
                if (::rename(file.c_str(), target.c_str()) == 0) return target;
                err = errno;
            }
            log::error("cannot move damaged file ", file.string(), " to ", target.string(), ": ",
                       errno_text(err));
            return {};
        }
        log::error("cannot move damaged file ", file.string(), " aside: too many damaged copies");
        return {};
    }

    bool replace(const SavePaths& paths, std::string_view content) override {
        const fs::path& save = paths.save;
        const fs::path& backup = paths.backup;
        const fs::path& temp = paths.temp;

        // Whatever a crash (or anyone) left under the temporary name goes first, and the new
        // file is created fresh: never a FIFO that blocks, never a link's target written
        // through.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            return save_failed("remove", temp, errno);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return save_failed("create", temp, errno);
        if (!write_all(fd, content)) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return save_failed("write", temp, err);
        }
        // The data must reach the disk before the renames; otherwise a crash could leave the
        // save's name on an incomplete file.
        if (::fsync(fd) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return save_failed("sync", temp, err);
        }
        // close() can still report a failed write, so the old save stays untouched until it
        // succeeds.
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            return save_failed("close", temp, err);
        }

        // The current save becomes the backup; a crash right after this leaves only the
        // backup, which opening falls back to.
        bool had_save = true;
        if (::rename(save.c_str(), backup.c_str()) != 0) {
            const int err = errno;
            if (err != ENOENT) {
                ::unlink(temp.c_str());
                return rename_failed(save, backup, err);
            }
            // There was no save to move. A backup from earlier stays where it is, and the rollback
            // below must not rename it as if this call had made it.
            had_save = false;
        }
        if (::rename(temp.c_str(), save.c_str()) != 0) {
            const int err = errno;
            // Put the old save back so the folder looks as it did before.
            if (had_save) ::rename(backup.c_str(), save.c_str());
            ::unlink(temp.c_str());
            return rename_failed(temp, save, err);
        }

        // The renames are durable only once the folder itself is synced. A bare file name has no
        // parent path, hence ".". A failure from here on returns false although the new save is
        // already in place.
        const fs::path dir = save.has_parent_path() ? save.parent_path() : fs::path(".");
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return save_failed("open folder", dir, errno);
        if (::fsync(dfd) != 0) {
            const int err = errno;
            ::close(dfd);
            return save_failed("sync folder", dir, err);
        }
        ::close(dfd);
        return true;
    }

    // Gives up any lock already held before trying, so after a failed call this object holds none.
    FolderLock lock(const fs::path& lock_file) override {
        release();
        FolderLock out;
        const int fd =
            ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            out.problem = errno_text(errno);
            return out;
        }
        // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting;
        // that is reported as in_use, other errors as a problem text.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK)
                out.state = FolderLock::State::in_use;
            else
                out.problem = errno_text(errno);
            ::close(fd);
            return out;
        }
        // The descriptor stays open because closing it would drop the lock.
        lock_fd_ = fd;
        out.state = FolderLock::State::held;
        return out;
    }

    // If the lock file was deleted or replaced, the descriptor still locks the old inode while
    // others could lock the new one. Device and inode must both match for the lock to count.
    bool lock_still_held(const fs::path& lock_file) override {
        struct stat held {
        }, now{};
        return lock_fd_ >= 0 && ::fstat(lock_fd_, &held) == 0 &&
               ::lstat(lock_file.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
               held.st_ino == now.st_ino;
    }

private:
    // Resetting to -1 makes a repeated call harmless and keeps a reused descriptor number from
    // being closed.
    void release() {
        if (lock_fd_ >= 0) ::close(lock_fd_);
        lock_fd_ = -1;
    }

    int lock_fd_ = -1;
};

}  // namespace

std::unique_ptr<SaveFiles> posix_save_files() { return std::make_unique<PosixSaveFiles>(); }

}  // namespace sp
