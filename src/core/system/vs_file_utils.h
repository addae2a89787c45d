// One-call file system operations: delete, create, copy and move files and folder trees, temporary names,
// paths, existence and times, whole-file reads, free space and folder listings. Paths are native. Every
// failure raises an error (with the system's code and a text saying what could not be done) and returns
// false; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/containers/vs_list.h"
#include "core/text/vs_string.h"

namespace ringwell {

// What a copy did, for callers that want to know.
enum class VsCopyStatus : std::uint32_t { NothingCopied = 0, CopiedToNewFile = 1, ReplacedExistingFile = 2 };

// True when the file is gone; an empty path is nothing to delete. A read-only file is deleted too (on
// this platform that needs only a writable folder). A missing file is an error of level 5.
bool VsDeleteFile(std::string_view path);
// Deletes the folder with everything in it. A symbolic link met on the way, or given as the path, is
// removed as a link: what it points to is never touched. An empty path is refused. A folder that does
// not exist is already deleted.
bool VsDeleteDirectory(std::string_view path);
// Creates the folder and any missing parents; true when it exists already. False when a file that is
// not a folder has the name.
bool VsCreateDirectory(std::string_view path);

// The folder part of a path ("/a/b" for "/a/b/c.ini", "/" for "/c.ini"); empty for a bare name.
[[nodiscard]] CVsString VsGetDirectoryPart(std::string_view path);

// Copies a file, creating the destination's folder when missing. An existing destination is replaced only
// with `overwrite`, and only once the new copy is complete, so a failed copy leaves it whole. A file
// copied onto itself is refused and left as it is.
bool VsCopyFile(std::string_view source, std::string_view destination, bool overwrite,
                VsCopyStatus* status = nullptr);
// Copies a folder tree; a missing source folder copies nothing and succeeds. Symbolic links are not
// followed or copied.
bool VsCopyDirectory(std::string_view source, std::string_view destination, bool overwrite,
                     bool createDestination, VsCopyStatus* status = nullptr);
// Copies the file to its path followed directly by the suffix ("x.ini" and ".bak" give "x.ini.bak").
bool VsBackupFile(std::string_view path, std::string_view suffix, bool overwrite);
// Renames the file, or copies and deletes it when the new path is on another file system.
bool VsMoveFile(std::string_view from, std::string_view to);
// Makes sure the file exists, creating its folder and an empty file when needed; an existing file is
// left untouched.
bool VsTouchFile(std::string_view path);

// The system's temporary folder ($TMPDIR, else /tmp), normalised.
bool VsGetTempPath(CVsString& path);
// "<folder>/<prefix><unique as 4 hex digits>.tmp". With unique 0 a free number is chosen and the file is
// created empty (exclusively, so a link planted there is never followed); otherwise nothing is created.
bool VsGetTempFileName(std::string_view folder, std::string_view prefix, std::uint32_t unique,
                       CVsString& name);
// A fresh name in the temporary folder, from the process and thread ids and a process-wide counter.
bool VsMakeTempFileName(CVsString& name);
// The folder that holds the program's own executable.
bool VsGetModuleDirectory(CVsString& path);

// The name resolved against the base folder, normalised: an absolute name stays as it is, a relative one is
// appended to the base with one "/" between them ("x.ini" and "/" give "/x.ini").
[[nodiscard]] CVsString VsJoinPath(std::string_view name, std::string_view base);
// The path with its file type (what follows the last "." of the file name) replaced; a type given with
// its "." is used as it is, an empty one leaves the path without a type.
[[nodiscard]] CVsString VsChangeFileType(std::string_view path, std::string_view type);

// With `acceptRelative` false, a relative path is refused without asking the system.
[[nodiscard]] bool VsFileExists(std::string_view path, bool acceptRelative = true);
[[nodiscard]] bool VsDirectoryExists(std::string_view path, bool acceptRelative = true);
[[nodiscard]] bool VsDirectoriesExist(const CVsList<CVsString>& paths, bool acceptRelative = true);

// File times in nanoseconds since 1970 (UTC). The creation time is the file system's birth time where it
// keeps one, else the time of the last status change.
struct VsFileTimes {
    std::int64_t creation = 0;
    std::int64_t lastAccess = 0;
    std::int64_t lastWrite = 0;
};
bool VsGetFileTimes(std::string_view path, VsFileTimes& times);
// result is -1, 0 or 1 as the first file's time is earlier than, equal to or later than the second's.
bool VsCompareLastWriteTimes(std::string_view first, std::string_view second, int& result);
bool VsCompareCreationTimes(std::string_view first, std::string_view second, int& result);

// Reads the file whole, or its first maxSize bytes when it is longer (0: no limit). A file that ends
// before the size it had when opened is a failure, not a shorter answer. No report is made for a file
// that cannot be opened.
bool VsReadWholeFile(std::string_view path, std::string& contents, std::size_t maxSize = 0);

// Bytes free to this user, total, and free in all, on the volume that holds the path; all 0 on failure.
bool VsGetDiskFreeSpace(std::string_view path, std::uint64_t& availableToCaller, std::uint64_t& total,
                        std::uint64_t& totalFree);

// Lists the entries of the pattern's folder whose names match its last part ("*" and "?", without regard
// to case): files by their names, folders by their names and a "/". False, with the list empty, when the
// folder cannot be read or nothing matches.
bool VsListFiles(std::string_view pattern, CVsList<CVsString>& names, bool includeFolders, bool includeFiles);

// Wildcard match of a name, "*" and "?", without regard to ASCII case.
[[nodiscard]] bool VsMatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace ringwell
