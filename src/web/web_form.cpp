#include "web/web_form.h"

#include "core/text/ascii.h"

namespace ringwell {
namespace {

constexpr std::string_view kTrimmed = " \n\t";

// Trims the ends, then collapses every run of blanks to one.
std::string Tidy(std::string_view text) {
    const auto first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kTrimmed);
    std::string out(text.substr(first, last - first + 1));
    for (auto at = out.find("  "); at != std::string::npos; at = out.find("  ", at)) out.erase(at, 1);
    return out;
}

}  // namespace

std::string EncodeFormValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (IsAlnumAscii(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

PostTarget RelocateQuery(std::string_view url, std::string_view form) {
    const auto question = url.find('?');
    if (question == std::string_view::npos) return {std::string(url), std::string(form)};
    std::string body = "&";
    body.append(url.substr(question + 1));
    body.append(form);
    return {std::string(url.substr(0, question)), std::move(body)};
}

NameParts SplitFullName(std::string_view fullName) {
    const std::string whole = Tidy(fullName);
    NameParts parts;
    if (const auto comma = whole.find(','); comma != std::string::npos) {
        parts.last = whole.substr(0, comma);
        parts.first = whole.substr(comma + 1);
    } else if (const auto blank = whole.rfind(' '); blank != std::string::npos) {
        parts.first = whole.substr(0, blank);
        parts.last = whole.substr(blank + 1);
    } else {
        parts.first = whole;
    }
    parts.first = Tidy(parts.first);
    parts.last = Tidy(parts.last);
    return parts;
}

}  // namespace ringwell
