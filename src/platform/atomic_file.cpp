#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ringwell::platform {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// A descriptor that is closed on every path out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closing can report a deferred write error (NFS, quotas), so the writer asks for it.
    std::error_code Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code{} : LastError();
    }

  private:
    int fd_;
};

std::error_code WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code WriteAndSync(const std::filesystem::path& temporary, std::string_view contents, mode_t mode) {
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
    if (file.get() < 0) return LastError();
    // An older temporary file may carry other permissions; the new contents must not inherit them.
    if (::fchmod(file.get(), mode) != 0) return LastError();
    if (auto error = WriteAll(file.get(), contents)) return error;
    if (::fsync(file.get()) != 0) return LastError();
    return file.Close();
}

void SyncFolder(const std::filesystem::path& path) {
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename has happened; a folder that cannot be synced only weakens durability, not atomicity.
    if (dir.get() >= 0) ::fsync(dir.get());
}

// The rest of the file; nothing when it holds more than `limit` bytes or cannot be read.
std::optional<std::string> ReadToEnd(int fd, std::size_t limit, std::error_code& error) {
    std::string contents;
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = LastError();
            return std::nullopt;
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > limit - contents.size()) {
            error = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        contents.append(block, static_cast<std::size_t>(got));
    }
    return contents;
}

// Why a file that the user chose is not read: it is not a regular file, or it is larger than the limit.
std::error_code Unfit(const struct stat& status, std::size_t limit) {
    if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return std::make_error_code(std::errc::file_too_large);
    return {};
}

}  // namespace

std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    auto temporary = path;
    temporary += ".tmp";
    if (auto error = WriteAndSync(temporary, contents, mode)) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const auto error = LastError();
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(path);
    return {};
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error = LastError();
        return std::nullopt;
    }
    return ReadToEnd(file.get(), std::string::npos, error);
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit,
                                           std::error_code& error) {
    error.clear();
    const auto fail = [&error](std::error_code why) {
        error = why;
        return std::nullopt;
    };
    // A device is not even opened: opening some does something. The check is repeated on what was
    // opened, should the name have changed hands in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail(LastError());
    if (const auto unfit = Unfit(status, limit)) return fail(unfit);
    // Not blocking: a pipe would otherwise hold the open until someone writes to it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) return fail(LastError());
    if (::fstat(file.get(), &status) != 0) return fail(LastError());
    if (const auto unfit = Unfit(status, limit)) return fail(unfit);
    // The file may grow while it is read.
    return ReadToEnd(file.get(), limit, error);
}

}  // namespace ringwell::platform
