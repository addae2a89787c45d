#include "core/text/path.h"

#include <string>
#include <string_view>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr char kSeparator = '/';
// What is trimmed from both ends of a path.
constexpr std::string_view kPathBlanks = " \n\t";

enum class WalkState { Nothing, SegmentStart, AfterDot, InName, AfterBlank };

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// The index of the first character from `at` on that is neither a blank nor a dot.
std::size_t SkipBlanksAndDots(std::string_view s, std::size_t at) {
    while (at < s.size() && (IsBlank(s[at]) || s[at] == '.')) ++at;
    return at;
}

bool EndsSegment(std::string_view s, std::size_t at) { return at >= s.size() || s[at] == kSeparator; }

// Steps back over the last segment kept in `out`, which ends with a separator; ".." segments that could
// not be resolved stay, and another is added after them.
void GoUp(std::string& out) {
    if (out.empty()) {
        out = "../";
        return;
    }
    const auto lastSeparator = out.rfind(kSeparator);
    out.erase(lastSeparator == std::string::npos ? 0 : lastSeparator);
    if (out.empty()) {
        out = "/";
        return;
    }
    const auto separator = out.rfind(kSeparator);
    const std::string_view last =
        separator == std::string::npos ? std::string_view(out) : std::string_view(out).substr(separator + 1);
    if (last == "..") {
        out += "/../";
    } else if (separator != std::string::npos) {
        out.erase(separator + 1);
    } else {
        out.clear();
    }
}

std::string Walk(std::string_view s) {
    std::string out;
    WalkState state = WalkState::Nothing;
    std::size_t at = 0;
    while (at < s.size()) {
        const char c = s[at];
        const bool atStart = state == WalkState::SegmentStart || out.empty();
        if (c == kSeparator) {
            if (state != WalkState::SegmentStart) {
                if (state == WalkState::AfterBlank) {
                    while (!out.empty() && IsBlank(out.back())) out.pop_back();
                }
                out += kSeparator;
            }
            state = WalkState::SegmentStart;
            ++at;
        } else if (IsBlank(c)) {
            if (state == WalkState::Nothing) {
                ++at;
                continue;
            }
            const std::size_t next = SkipBlanksAndDots(s, at);
            if (EndsSegment(s, next)) {
                at = next;  // blanks and dots that end a segment are not part of its name
            } else {
                out += ' ';
                state = WalkState::AfterBlank;
                ++at;
            }
        } else if (c == '.') {
            if (atStart && at + 1 < s.size() && s[at + 1] == '.' && EndsSegment(s, at + 2)) {
                GoUp(out);
                state = WalkState::SegmentStart;
                at += 2;
            } else if (atStart && at + 1 < s.size() && s[at + 1] == kSeparator) {
                at += 2;
            } else if (atStart && at + 1 == s.size()) {
                ++at;
            } else {
                const std::size_t next = SkipBlanksAndDots(s, at);
                if (EndsSegment(s, next)) {
                    at = next;
                } else {
                    out += '.';
                    state = WalkState::AfterDot;
                    ++at;
                }
            }
        } else {
            out += c;
            state = WalkState::InName;
            ++at;
        }
    }
    if (out.size() > 1 && out.back() == kSeparator) out.pop_back();
    return out;
}

CVsString LowerCased(CVsString text, bool lowerCase) {
    if (lowerCase) text.MakeLower();
    return text;
}

// The first segment of a path's rest: up to the first separator or the end.
std::string_view FirstSegment(std::string_view rest) { return rest.substr(0, rest.find(kSeparator)); }

}  // namespace

CVsString VsNormalizePath(const CVsString& path, bool lowerCase, bool convertSlashes) {
    CVsString text = path;
    text.Trim(kPathBlanks);
    if (text.IsEmpty()) return {};
    if (convertSlashes) text.ReplaceChar('\\', kSeparator);
    const CVsString prefix = VsSplitPathPrefix(text, lowerCase);
    return LowerCased(prefix + Walk(text.view()), lowerCase);
}

CVsString VsNormalizePathList(const CVsString& text, char separator, bool lowerCase, bool convertSlashes) {
    CVsString joined;
    std::string_view rest = text.view();
    while (true) {
        const auto end = rest.find(separator);
        const CVsString piece = VsNormalizePath(CVsString(rest.substr(0, end)), lowerCase, convertSlashes);
        if (!piece.IsEmpty()) {
            joined += piece;
            joined += separator;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return joined;
}

void VsSplitPathList(const CVsString& text, std::vector<CVsString>& list, char separator) {
    std::string_view rest = text.view();
    while (true) {
        const auto end = rest.find(separator);
        CVsString piece = VsNormalizePath(CVsString(rest.substr(0, end)), false, true);
        if (!piece.IsEmpty()) list.push_back(std::move(piece));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

CVsString VsSplitPathPrefix(CVsString& /*path*/, bool /*lowerCase*/) {
    // A native path begins at the root or in the current folder: there is no drive or server to split off.
    return {};
}

CVsString VsGetPathPrefix(const CVsString& path, bool lowerCase) {
    CVsString rest = path;
    return VsSplitPathPrefix(rest, lowerCase);
}

VsPathParts VsSplitPath(const CVsString& path) {
    VsPathParts parts;
    CVsString rest = path;
    parts.prefix = VsSplitPathPrefix(rest, false);
    const std::string_view text = rest.view();
    const auto separator = text.rfind(kSeparator);
    std::string_view file = text;
    if (separator != std::string_view::npos) {
        parts.directory = separator == 0 ? CVsString("/") : CVsString(text.substr(0, separator));
        file = text.substr(separator + 1);
    }
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.suffix = file.substr(dot + 1);
    }
    return parts;
}

void VsSplitPath(const CVsString& path, CVsString& prefix, CVsString& directory, CVsString& name,
                 CVsString& suffix) {
    VsPathParts parts = VsSplitPath(path);
    prefix = std::move(parts.prefix);
    directory = std::move(parts.directory);
    name = std::move(parts.name);
    suffix = std::move(parts.suffix);
}

CVsString VsGetFileName(const CVsString& path) {
    const VsPathParts parts = VsSplitPath(path);
    if (parts.suffix.IsEmpty()) return parts.name;
    return parts.name + "." + parts.suffix;
}

CVsString VsMakePath(const CVsString& prefix, const CVsString& directory, const CVsString& name,
                     const CVsString& suffix) {
    CVsString path = prefix;
    if (!prefix.IsEmpty()) path += kSeparator;
    path += directory;
    if (!directory.IsEmpty() && directory.view().back() != kSeparator) path += kSeparator;
    path += name;
    if (!suffix.IsEmpty()) {
        if (suffix.GetAt(0) != '.') path += '.';
        path += suffix;
    }
    return VsNormalizePath(path, false, true);
}

CVsString VsMakeRelativePath(const CVsString& path, const CVsString& base) {
    CVsString pathRest = path;
    CVsString baseRest = base;
    if (VsSplitPathPrefix(pathRest, false) != VsSplitPathPrefix(baseRest, false)) return path;

    std::string_view p = pathRest.view();
    std::string_view b = baseRest.view();
    while (!p.empty() && !b.empty()) {
        if (p.front() == kSeparator && b.front() == kSeparator) {
            p.remove_prefix(1);
            b.remove_prefix(1);
            continue;
        }
        const std::string_view ps = FirstSegment(p);
        const std::string_view bs = FirstSegment(b);
        if (!EqualsNoCase(ps, bs)) break;
        p.remove_prefix(ps.size() < p.size() ? ps.size() + 1 : ps.size());
        b.remove_prefix(bs.size() < b.size() ? bs.size() + 1 : bs.size());
    }
    if (b.empty()) {
        if (!p.empty() && p.front() == kSeparator) p.remove_prefix(1);
        return CVsString(p);
    }

    CVsString relative;
    while (!b.empty()) {
        const std::string_view segment = FirstSegment(b);
        if (!segment.empty()) relative += relative.IsEmpty() ? ".." : "/..";
        b.remove_prefix(segment.size() < b.size() ? segment.size() + 1 : segment.size());
    }
    if (!p.empty()) {
        if (p.front() != kSeparator && !relative.IsEmpty()) relative += kSeparator;
        relative += p;
    }
    return relative;
}

bool VsIsAbsolutePath(const CVsString& path, bool nameRequired) {
    const VsPathParts parts = VsSplitPath(path);
    if (parts.directory.IsEmpty() || parts.directory.GetAt(0) != kSeparator) return false;
    return !nameRequired || !parts.name.IsEmpty() || !parts.suffix.IsEmpty();
}

bool VsIsPathUnder(const CVsString& path, const CVsString& base) {
    const std::string_view p = path.view();
    const std::string_view b = base.view();
    if (b.size() > p.size() || !EqualsNoCase(p.substr(0, b.size()), b)) return false;
    return p.size() == b.size() || (!b.empty() && b.back() == kSeparator) || p[b.size()] == kSeparator;
}

}  // namespace ringwell
