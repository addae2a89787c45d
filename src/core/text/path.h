// Bringing a file path into one canonical form, and taking it apart and putting it together, on the
// text alone: nothing here touches the file system. Paths are native: '/' separates the segments, and
// with slash conversion a '\' (as in paths written on other systems) is taken for one.
//
// Native paths have no drive or server prefix. The prefix functions and outputs remain so that a path
// taken apart by VsSplitPath is put together again by VsMakePath; on this system they are always empty.
#pragma once

#include <vector>

#include "core/text/vs_string.h"

namespace ringwell {

// The canonical form: white space trimmed from both ends, runs of separators made one, "." segments
// dropped, ".." segments resolved (a leading one kept), trailing dots and blanks of a segment dropped,
// no separator at the end except for the root "/". With `lowerCase` the result is in lower case; with
// `convertSlashes` every '\' is first made a '/'.
[[nodiscard]] CVsString VsNormalizePath(const CVsString& path, bool lowerCase = false,
                                        bool convertSlashes = true);

// Splits the text at the separator, normalises each piece, and joins the non-empty pieces, each followed
// by the separator.
[[nodiscard]] CVsString VsNormalizePathList(const CVsString& text, char separator, bool lowerCase = false,
                                            bool convertSlashes = true);

// Appends to the list every non-empty piece between separators, normalised with slash conversion.
void VsSplitPathList(const CVsString& text, std::vector<CVsString>& list, char separator);

// The path's prefix (none on this system); the path keeps the rest.
CVsString VsSplitPathPrefix(CVsString& path, bool lowerCase = false);
[[nodiscard]] CVsString VsGetPathPrefix(const CVsString& path, bool lowerCase = false);

// The parts of a path: the prefix; the directory before the last '/' ("/" when that is the first
// character, empty without one); the name before the last '.' of what follows, and the suffix after it.
struct VsPathParts {
    CVsString prefix;
    CVsString directory;
    CVsString name;
    CVsString suffix;
};
[[nodiscard]] VsPathParts VsSplitPath(const CVsString& path);
void VsSplitPath(const CVsString& path, CVsString& prefix, CVsString& directory, CVsString& name,
                 CVsString& suffix);

// The name, then '.' and the suffix when there is one.
[[nodiscard]] CVsString VsGetFileName(const CVsString& path);

// The prefix, the directory, the name and the suffix joined with the separators between them, normalised.
// A suffix is joined with a '.' unless it begins with one.
[[nodiscard]] CVsString VsMakePath(const CVsString& prefix, const CVsString& directory, const CVsString& name,
                                   const CVsString& suffix);

// The path as seen from the base: ".." for each segment of the base that the path does not share, then the
// rest of the path. Segments compare without case.
[[nodiscard]] CVsString VsMakeRelativePath(const CVsString& path, const CVsString& base);

// True when the path begins at the root; with `nameRequired` it must also name something in its folder.
[[nodiscard]] bool VsIsAbsolutePath(const CVsString& path, bool nameRequired = false);

// True when, compared without case, the path is the base or lies under it.
[[nodiscard]] bool VsIsPathUnder(const CVsString& path, const CVsString& base);

}  // namespace ringwell
