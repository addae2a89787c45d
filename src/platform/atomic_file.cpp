#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    std::string contents;
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = LastError();
            return std::nullopt;
        }
        if (got == 0) break;
        contents.append(block, static_cast<std::size_t>(got));
    }
    return contents;
}

}  // namespace ringwell::platform
