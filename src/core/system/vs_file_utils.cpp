#include "core/system/vs_file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "core/diagnostics/error_context.h"
#include "core/memory/vs_buffer.h"
#include "core/system/vs_application.h"
#include "core/text/ascii.h"
#include "core/text/path.h"
#include "core/text/text_utilities.h"

namespace ringwell {
namespace {

namespace fs = std::filesystem;

// The texts of the reports, by their numbers in the core library's text table.
enum class Text : std::uint32_t {
    DeleteFile = 70,
    DeleteDirectoryNoSearch = 80,
    DeleteSubDirectory = 90,
    DeleteFileFromDirectory = 100,
    DeleteDirectoryUnreadable = 110,
    DeleteDirectoryUnknown = 140,
    CreateDirectory = 150,
    CopyFile = 160,
    CopyDirectoryNoSearch = 170,
    CopyDirectoryNoDestination = 180,
    CopyDirectory = 190,
    MoveFile = 200,
    TouchFile = 210,
    TempPath = 220,
    TempFileName = 230,
    ModuleFileName = 310,
    BackupFile = 320,
    FileTimesNoFile = 360,
    FileTimesNoOpen = 370,
    FileTimes = 380,
    CompareFileTimes = 390,
};
constexpr std::uint32_t kFileTimesNoFileCode = 0x830A0004;

// Before start-up, and in tools that make no module object, the core library's own table gives the texts.
class CoreTexts final : public IVsTextSource {
  public:
    [[nodiscard]] std::optional<CVsString> LoadResourceText(std::uint32_t) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::span<const VsMessageText> GetTextTable() const override {
        return VsGetMessageTextTable();
    }
};

const IVsTextSource& ReportTexts() {
    static const CoreTexts core;
    if (const CVsApplication* module = VsGetInstanceHandle()) return *module;
    return core;
}

// The text with each "%s" filled in turn. The texts are data, so they are never used as a printf format.
std::string Fill(Text id, std::initializer_list<std::string_view> arguments) {
    const std::string format = VsLoadResourceString(&ReportTexts(), static_cast<std::uint32_t>(id)).str();
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A new report: the system's error number, the chain started afresh.
bool Report(int error, Text id, std::initializer_list<std::string_view> arguments,
            std::uint32_t level = kVsLevelSystemFailure) {
    VsRaiseError(true, VsSystemErrorCode(error), Fill(id, arguments), level,
                 {VsGetInstanceHandle(), std::nullopt, 0});
    return false;
}

// A follow-up report: adds to the error a nested call already raised.
bool FollowUp(Text id, std::initializer_list<std::string_view> arguments) {
    VsRaiseError(false, kVsSameCode, Fill(id, arguments), kVsSameLevel,
                 {VsGetInstanceHandle(), std::nullopt, 0});
    return false;
}

std::string Joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool LStat(const std::string& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

// Walks a folder's entries (never "." or ".."); false with errno set when the folder cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit, bool& walkFailed) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        errno = error.value();
        return false;
    }
    walkFailed = false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (!visit(it->path().filename().string())) return true;
    }
    if (error) {
        errno = error.value();
        walkFailed = true;
    }
    return true;
}

bool DeleteTree(const std::string& folder) {
    bool stopped = false;
    bool walkFailed = false;
    const bool walked = ForEachEntry(
        folder,
        [&](const std::string& name) {
            const std::string path = Joined(folder, name);
            struct stat info {};
            const bool isFolder = LStat(path, info) && S_ISDIR(info.st_mode);  // a link is not a folder
            if (isFolder ? !DeleteTree(path) : !VsDeleteFile(path)) {
                if (isFolder)
                    FollowUp(Text::DeleteSubDirectory, {path, folder});
                else
                    FollowUp(Text::DeleteFileFromDirectory, {path, folder});
                stopped = true;
                return false;
            }
            return true;
        },
        walkFailed);
    if (!walked) {
        if (errno == ENOENT) return true;  // already gone
        return Report(errno, Text::DeleteDirectoryNoSearch, {folder, folder});
    }
    if (stopped) return false;
    if (walkFailed) return Report(errno, Text::DeleteDirectoryUnreadable, {folder, folder});
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
        return Report(errno, Text::DeleteDirectoryUnknown, {folder});
    return true;
}

// Copies the bytes and permissions of `from` into a new file beside `to`, then renames it into place, so
// `to` is either whole and old or whole and new. EEXIST when `to` exists and must not be replaced.
int CopyContents(const std::string& from, const std::string& to, bool replace) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(in);
        return error;
    }
    static std::atomic<std::uint32_t> copies{0};
    const std::string temporary = to + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(++copies);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(in, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(out, block + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) {
                error = errno;
                break;
            }
            done += written;
        }
        if (error) break;
    }
    ::close(in);
    if (::close(out) != 0 && !error) error = errno;
    if (!error) {
        // link() refuses an existing name, which gives "do not replace" without a window for a race.
        if (replace ? ::rename(temporary.c_str(), to.c_str()) != 0
                    : ::link(temporary.c_str(), to.c_str()) != 0) {
            error = errno;
        }
    }
    ::unlink(temporary.c_str());
    return error;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool CompareTimes(std::string_view first, std::string_view second, int& result,
                  std::int64_t VsFileTimes::*field) {
    result = 0;
    VsFileTimes a, b;
    const bool readFirst = VsGetFileTimes(first, a);
    if (!readFirst || !VsGetFileTimes(second, b)) {
        return FollowUp(Text::CompareFileTimes, {first, second, readFirst ? second : first});
    }
    result = a.*field < b.*field ? -1 : (a.*field > b.*field ? 1 : 0);
    return true;
}

}  // namespace

bool VsDeleteFile(std::string_view path) {
    if (path.empty()) return true;
    const std::string name(path);
    struct stat info {};
    if (LStat(name, info) && S_ISDIR(info.st_mode)) return Report(EISDIR, Text::DeleteFile, {name});
    if (::unlink(name.c_str()) == 0) return true;
    const int error = errno;
    return Report(error, Text::DeleteFile, {name},
                  error == ENOENT || error == ENOTDIR ? kVsLevelNotFound : kVsLevelSystemFailure);
}

bool VsDeleteDirectory(std::string_view path) {
    // An empty path must never mean "here" or "the root".
    if (path.empty()) return Report(EINVAL, Text::DeleteDirectoryUnknown, {path});
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info {};
    if (!LStat(folder, info)) {
        if (errno == ENOENT) return true;
        return Report(errno, Text::DeleteDirectoryNoSearch, {folder, folder});
    }
    if (!S_ISDIR(info.st_mode)) {
        if (S_ISLNK(info.st_mode)) return VsDeleteFile(folder);  // the link goes, not what it points to
        return Report(ENOTDIR, Text::DeleteDirectoryUnknown, {folder});
    }
    return DeleteTree(folder);
}

bool VsCreateDirectory(std::string_view path) {
    if (path.empty()) return Report(EINVAL, Text::CreateDirectory, {path});
    const std::string folder(path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Report(error.value(), Text::CreateDirectory, {folder});
    // create_directories accepts a name that exists; a plain file by that name is not a folder.
    if (!fs::is_directory(folder, error)) return Report(ENOTDIR, Text::CreateDirectory, {folder});
    return true;
}

CVsString VsGetDirectoryPart(std::string_view path) {
    const VsPathParts parts = VsSplitPath(CVsString(path));
    return VsMakePath(parts.prefix, parts.directory, {}, {});
}

bool VsCopyFile(std::string_view source, std::string_view destination, bool overwrite, VsCopyStatus* status) {
    if (status) *status = VsCopyStatus::NothingCopied;
    const std::string from(source);
    const std::string to(destination);
    if (SameFile(from, to)) return Report(EINVAL, Text::CopyFile, {from, to});
    const CVsString folder = VsGetDirectoryPart(to);
    if (!folder.IsEmpty() && !VsDirectoryExists(folder.view())) {
        if (!VsCreateDirectory(folder.view())) return FollowUp(Text::CopyFile, {from, to});
    }
    struct stat info {};
    const bool existed = ::stat(to.c_str(), &info) == 0;
    if (existed && !overwrite) return Report(EEXIST, Text::CopyFile, {from, to});
    if (const int error = CopyContents(from, to, overwrite)) return Report(error, Text::CopyFile, {from, to});
    if (status) *status = existed ? VsCopyStatus::ReplacedExistingFile : VsCopyStatus::CopiedToNewFile;
    return true;
}

bool VsCopyDirectory(std::string_view source, std::string_view destination, bool overwrite,
                     bool createDestination, VsCopyStatus* status) {
    if (source.empty()) return Report(EINVAL, Text::CopyDirectory, {source, destination});
    const std::string from(source);
    const std::string to(destination);
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // nothing to copy
        return Report(errno, Text::CopyDirectoryNoSearch, {from, to, from});
    }
    if (createDestination && !VsDirectoryExists(to) && !VsCreateDirectory(to)) {
        return FollowUp(Text::CopyDirectoryNoDestination, {from, to, to});
    }
    bool failed = false;
    bool walkFailed = false;
    const bool walked = ForEachEntry(
        from,
        [&](const std::string& name) {
            const std::string entryFrom = Joined(from, name);
            const std::string entryTo = Joined(to, name);
            struct stat entry {};
            if (!LStat(entryFrom, entry) || S_ISLNK(entry.st_mode)) return true;
            const bool ok = S_ISDIR(entry.st_mode)
                                ? VsCopyDirectory(entryFrom, entryTo, overwrite, true, status)
                                : VsCopyFile(entryFrom, entryTo, overwrite, status);
            if (!ok) {
                FollowUp(Text::CopyDirectory, {from, to});
                failed = true;
            }
            return ok;
        },
        walkFailed);
    if (!walked) return Report(errno, Text::CopyDirectoryNoSearch, {from, to, from});
    if (failed) return false;
    if (walkFailed) return Report(errno, Text::CopyDirectory, {from, to});
    return true;
}

bool VsBackupFile(std::string_view path, std::string_view suffix, bool overwrite) {
    const std::string backup = std::string(path) + std::string(suffix);
    if (VsCopyFile(path, backup, overwrite)) return true;
    return FollowUp(Text::BackupFile, {path, backup});
}

bool VsMoveFile(std::string_view from, std::string_view to) {
    const std::string source(from);
    const std::string target(to);
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return Report(errno, Text::MoveFile, {source, target});
    // Another file system: a whole copy first, and the original goes only when the copy is in place.
    if (const int error = CopyContents(source, target, true))
        return Report(error, Text::MoveFile, {source, target});
    if (::unlink(source.c_str()) != 0) return Report(errno, Text::MoveFile, {source, target});
    return true;
}

bool VsTouchFile(std::string_view path) {
    const std::string name(path);
    const CVsString folder = VsGetDirectoryPart(name);
    if (!folder.IsEmpty() && !VsCreateDirectory(folder.view())) return FollowUp(Text::TouchFile, {name});
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Report(errno, Text::TouchFile, {name});
    ::close(fd);
    return true;
}

bool VsGetTempPath(CVsString& path) {
    path.Release();
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder && folder[0] == '/' ? folder : "/tmp";
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Report(errno ? errno : ENOTDIR, Text::TempPath, {});
    path = VsNormalizePath(CVsString(std::move(name)));
    return true;
}

bool VsGetTempFileName(std::string_view folder, std::string_view prefix, std::uint32_t unique,
                       CVsString& name) {
    name.Release();
    auto form = [&](std::uint32_t number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFU);
        return Joined(folder, std::string(prefix) + digits + ".tmp");
    };
    if (unique != 0) {
        name = CVsString(form(unique));
        return true;
    }
    const auto start = static_cast<std::uint32_t>(::getpid());
    for (std::uint32_t n = 0; n < 0xFFFF; ++n) {
        const std::uint32_t number = ((start + n) % 0xFFFF) + 1;
        const std::string candidate = form(number);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            name = CVsString(candidate);
            return true;
        }
        if (errno != EEXIST) return Report(errno, Text::TempFileName, {});
    }
    return Report(EEXIST, Text::TempFileName, {});
}

bool VsMakeTempFileName(CVsString& name) {
    CVsString folder;
    if (!VsGetTempPath(folder)) return FollowUp(Text::TempPath, {});
    static std::atomic<std::uint32_t> counter{0};
    const std::uint32_t n = ++counter;
    std::string prefix = std::to_string(::getpid());
    prefix =
        prefix.size() >= 3 ? prefix.substr(prefix.size() - 3) : prefix + std::string(3 - prefix.size(), '_');
    const std::uint32_t unique = n | (static_cast<std::uint32_t>(::gettid()) << 16);
    if (!VsGetTempFileName(folder.view(), prefix, unique, name)) return FollowUp(Text::TempFileName, {});
    return true;
}

bool VsGetModuleDirectory(CVsString& path) {
    path.Release();
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return Report(error.value(), Text::ModuleFileName, {});
    path = VsGetDirectoryPart(program.string());
    return true;
}

CVsString VsJoinPath(std::string_view name, std::string_view base) {
    if (name.empty()) return CVsString(base);
    if (name.front() == '/' || base.empty()) return VsNormalizePath(CVsString(name));
    return VsNormalizePath(CVsString(Joined(base, name)));
}

CVsString VsChangeFileType(std::string_view path, std::string_view type) {
    std::string out(path);
    const auto slash = out.rfind('/');
    const auto dot = out.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
    if (type.find('.') != std::string_view::npos)
        out += type;
    else if (!type.empty())
        out += "." + std::string(type);
    return CVsString(std::move(out));
}

bool VsFileExists(std::string_view path, bool acceptRelative) {
    if (path.empty() || (!acceptRelative && path.front() != '/')) return false;
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool VsDirectoryExists(std::string_view path, bool acceptRelative) {
    if (path.empty() || (!acceptRelative && path.front() != '/')) return false;
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool VsDirectoriesExist(const CVsList<CVsString>& paths, bool acceptRelative) {
    for (const auto& path : paths) {
        if (!VsDirectoryExists(path.view(), acceptRelative)) return false;
    }
    return true;
}

bool VsGetFileTimes(std::string_view path, VsFileTimes& times) {
    times = {};
    const std::string name(path);
    if (!VsFileExists(name)) {
        VsRaiseError(true, kFileTimesNoFileCode, Fill(Text::FileTimesNoFile, {name}), kVsLevelSystemFailure,
                     {VsGetInstanceHandle(), std::nullopt, 0});
        return false;
    }
    struct statx info {};
    if (::statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return Report(errno, errno == EACCES ? Text::FileTimesNoOpen : Text::FileTimes, {name});
    }
    times.creation = Nanoseconds((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
    times.lastAccess = Nanoseconds(info.stx_atime);
    times.lastWrite = Nanoseconds(info.stx_mtime);
    return true;
}

bool VsCompareLastWriteTimes(std::string_view first, std::string_view second, int& result) {
    return CompareTimes(first, second, result, &VsFileTimes::lastWrite);
}

bool VsCompareCreationTimes(std::string_view first, std::string_view second, int& result) {
    return CompareTimes(first, second, result, &VsFileTimes::creation);
}

bool VsReadWholeFile(std::string_view path, std::string& contents, std::size_t maxSize) {
    contents.clear();
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    auto size = static_cast<std::size_t>(info.st_size);
    if (maxSize != 0 && size >= maxSize) size = maxSize;
    if (size > CVsBuffer::kMaxSize) {  // not a file the phone reads whole; refuse before allocating
        ::close(fd);
        return false;
    }
    contents.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, contents.data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done != size) {  // a read error, or the file shrank while we read it
        contents.clear();
        return false;
    }
    return true;
}

bool VsGetDiskFreeSpace(std::string_view path, std::uint64_t& availableToCaller, std::uint64_t& total,
                        std::uint64_t& totalFree) {
    availableToCaller = total = totalFree = 0;
    struct statvfs info {};
    if (::statvfs(std::string(path).c_str(), &info) != 0) return false;
    availableToCaller = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    total = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    totalFree = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return true;
}

bool VsMatchWildcard(std::string_view pattern, std::string_view name) {
    // Greedy match with one back-track point: the last "*" seen.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || ToLowerAscii(pattern[p]) == ToLowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool VsListFiles(std::string_view pattern, CVsList<CVsString>& names, bool includeFolders,
                 bool includeFiles) {
    names.RemoveAll();
    if (pattern.empty()) return false;
    const auto slash = pattern.rfind('/');
    const std::string folder =
        slash == std::string_view::npos ? "." : std::string(pattern.substr(0, slash + 1));
    const std::string_view wildcard = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    // "*.*" means every entry, as it always has, also those without a ".".
    const bool everything = wildcard == "*.*" || wildcard == "*";
    bool walkFailed = false;
    const bool walked = ForEachEntry(
        folder,
        [&](const std::string& name) {
            if (!everything && !VsMatchWildcard(wildcard, name)) return true;
            struct stat info {};
            if (::stat(Joined(folder, name).c_str(), &info) != 0) return true;
            if (S_ISDIR(info.st_mode)) {
                if (includeFolders) names.AddTail(CVsString(name + "/"));
            } else if (includeFiles) {
                names.AddTail(CVsString(name));
            }
            return true;
        },
        walkFailed);
    if (!walked || walkFailed || names.IsEmpty()) {
        names.RemoveAll();
        return false;
    }
    return true;
}

}  // namespace ringwell
