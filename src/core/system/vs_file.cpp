#include "core/system/vs_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ringwell {

bool CVsFile::Open(std::string_view path, VsFileMode mode) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case VsFileMode::Read:
            flags |= O_RDONLY;
            break;
        case VsFileMode::Write:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case VsFileMode::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    const std::string name(path);
    do {
        fd_ = ::open(name.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool CVsFile::Read(std::span<std::byte> buffer, std::size_t& done) {
    done = 0;
    if (buffer.empty()) return true;
    if (fd_ < 0) return false;
    ssize_t got = 0;
    do {
        got = ::read(fd_, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    done = static_cast<std::size_t>(got);
    return true;
}

bool CVsFile::Write(std::span<const std::byte> bytes, std::size_t& done) {
    done = 0;
    if (bytes.empty()) return true;
    if (fd_ < 0) return false;
    ssize_t written = 0;
    do {
        written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return false;
    done = static_cast<std::size_t>(written);
    return true;
}

void CVsFile::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace ringwell
