#include "ui/dial_address.h"

#include "core/text/ascii.h"

namespace ringwell {
namespace {

constexpr std::string_view kSipScheme = "sip:";
constexpr std::string_view kSipsScheme = "sips:";
// The dial pad's digit of each letter from A to Z.
constexpr std::string_view kKeypadDigits = "22233344455566677778889999";

bool IsSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || c == '\t'; }
bool IsDialKey(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ToLowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsDialNumber(std::string_view text) {
    bool anyKey = false;
    for (const char c : text) {
        if (IsDialKey(c)) {
            anyKey = true;
        } else if (!IsSeparator(c)) {
            return false;
        }
    }
    return anyKey;
}

std::optional<char> KeypadDigitOfLetter(char c) {
    if (!IsAlphaAscii(c)) return std::nullopt;
    return kKeypadDigits[static_cast<std::size_t>(ToUpperAscii(c) - 'A')];
}

std::optional<std::string> FormDialAddress(std::string_view typed, std::string_view domain) {
    const std::string_view text = Trim(typed);
    if (text.empty()) return std::nullopt;
    if (StartsWithNoCase(text, kSipScheme) || StartsWithNoCase(text, kSipsScheme) ||
        text.find('@') != std::string_view::npos)
        return std::string(text);

    std::string user;
    if (IsDialNumber(text)) {
        for (const char c : text) {
            if (IsDialKey(c)) user += c;
        }
    } else {
        // A name cannot hold blanks; what is left of one would call somebody else.
        for (const char c : text) {
            if (c == ' ' || c == '\t') return std::nullopt;
        }
        user = text;
    }
    const std::string_view host = Trim(domain);
    if (host.empty()) return std::nullopt;
    std::string address(kSipScheme);
    address.append(user).append("@").append(host);
    return address;
}

}  // namespace ringwell
