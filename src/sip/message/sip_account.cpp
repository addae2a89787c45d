#include "sip/message/sip_account.h"

#include <string>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr std::string_view kTrimSet = " \n\t";

std::string Trimmed(std::string_view value) {
    CVsString text(value);
    text.Trim(kTrimSet);
    return text.str();
}

std::string WithoutSpaces(std::string_view value) {
    std::string text;
    for (const char c : value) {
        if (c != ' ') text += c;
    }
    return Trimmed(text);
}

bool IsUsernameChar(char c) {
    static constexpr std::string_view kExtra = "!#$%&()*+,-.;=?@[]^_{|}~`";
    return IsAlnumAscii(c) || kExtra.find(c) != std::string_view::npos;
}

bool IsUsername(std::string_view name) {
    for (const char c : name) {
        if (!IsUsernameChar(c)) return false;
    }
    return true;
}

std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        names.push_back(Trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) return names;
        start = comma + 1;
    }
}

// The host name at the start of the text, with ":" and its digits when a port may follow; nothing when the
// text is no host.
std::optional<std::string> CheckedHost(std::string_view value, bool allowPort) {
    const std::string text = WithoutSpaces(value);
    std::size_t i = 0;
    while (i < text.size() && (IsAlnumAscii(text[i]) || text[i] == '_' || text[i] == '.' || text[i] == '-')) {
        if (i > 0) {
            const char prev = text[i - 1];
            if (text[i] == '.' && (prev == '.' || prev == '-')) return std::nullopt;
            if (text[i] == '-' && prev == '.') return std::nullopt;
        }
        ++i;
    }
    std::string host = text.substr(0, i);
    if (host.empty() || host.front() == '-' || host.front() == '.') return std::nullopt;
    if (host.back() == '-' || host.back() == '.') return std::nullopt;
    if (i < text.size() && text[i] == ':') {
        const std::string_view digits = std::string_view(text).substr(i + 1);
        for (const char c : digits) {
            if (!IsDigitAscii(c)) return std::nullopt;
        }
        if (!digits.empty()) {
            if (!allowPort) return std::nullopt;
            host += ':';
            host += digits;
        }
    }
    return host;
}

// Takes the text up to the first "," or the delimiter; a "," is consumed, the delimiter left in place.
std::string NextToken(std::string_view& text, char delimiter, bool skipLeadingDelimiter) {
    if (skipLeadingDelimiter && !text.empty() && text.front() == delimiter) text.remove_prefix(1);
    if (!text.empty() && text.front() == delimiter) return {};
    const std::size_t stop = text.find_first_of(std::string{',', delimiter});
    if (stop == std::string_view::npos) {
        std::string field(text);
        text = {};
        return field;
    }
    std::string field(text.substr(0, stop));
    text.remove_prefix(text[stop] == ',' ? stop + 1 : stop);
    return field;
}

}  // namespace

void CSipAccount::Clear() {
    proxyServerEnabled_ = true;
    username_.Release();
    authorizationUsername_.Release();
    displayName_.Release();
    password_.Release();
    domain_.Release();
    proxyTargets_.clear();
    proxyServer_.Release();
    outboundProxyTargets_.clear();
    outboundSipProxy_.Release();
    voiceMailServer_.Clear();
    forwardTo_.Clear();
    useVoiceMail_ = true;
    sendInternalIp_ = TriState::Automatic;
    shouldRegister_ = TriState::Automatic;
    shouldUseOutboundSipProxy_ = TriState::Automatic;
    directDialIp_ = false;
    dialPrefixes_.clear();
    modified_ = false;
}

bool CSipAccount::IsConfigured() const {
    return !displayName_.IsEmpty() && (directDialIp_ || (!domain_.IsEmpty() && !username_.IsEmpty()));
}

const CVsString& CSipAccount::GetAuthorizationUsername() const {
    return authorizationUsername_.IsEmpty() ? username_ : authorizationUsername_;
}

CVsString CSipAccount::GetUsernames() const {
    CVsString names = username_;
    for (const auto& alias : usernameAliases_) {
        names += ',';
        names += alias;
    }
    return names;
}

bool CSipAccount::SetPlain(CVsString& field, std::string_view value) {
    if (field != value) {
        field = CVsString(value);
        modified_ = true;
    }
    return true;
}

bool CSipAccount::SetUsername(std::string_view value) {
    const std::string text = Trimmed(value);
    if (text.empty()) return SetPlain(username_, {});

    const std::vector<std::string> names = SplitNames(text);
    std::vector<std::string> checked;
    bool aliasDiffered = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = WithoutSpaces(names[i]);
        if (!IsUsername(name)) {
            // A name that fails the check keeps what was stored at its place.
            if (i == 0) {
                name = username_.str();
            } else if (!aliasDiffered && i - 1 < usernameAliases_.size()) {
                name = usernameAliases_[i - 1].str();
            } else {
                name.clear();
            }
        }
        if (i > 0 &&
            (i - 1 >= usernameAliases_.size() || !EqualsNoCase(name, usernameAliases_[i - 1].view()))) {
            aliasDiffered = true;
        }
        checked.push_back(std::move(name));
    }
    if (checked.front().empty()) return false;

    std::vector<CVsString> aliases;
    bool dropped = false;
    for (std::size_t i = 1; i < checked.size(); ++i) {
        const std::string& name = checked[i];
        if (name.empty()) continue;
        bool duplicate = EqualsNoCase(name, checked.front());
        for (const auto& taken : aliases) duplicate = duplicate || EqualsNoCase(name, taken.view());
        if (duplicate) {
            dropped = true;
            continue;
        }
        aliases.emplace_back(name);
    }

    SetPlain(username_, checked.front());
    if (dropped || aliases != usernameAliases_) {
        usernameAliases_ = std::move(aliases);
        modified_ = true;
    }
    return true;
}

bool CSipAccount::SetAuthorizationUsername(std::string_view value) {
    return SetPlain(authorizationUsername_, WithoutSpaces(value));
}

bool CSipAccount::SetPassword(std::string_view value) { return SetPlain(password_, Trimmed(value)); }

bool CSipAccount::SetDisplayName(std::string_view value) {
    if (Trimmed(value).empty()) return SetPlain(displayName_, {});
    CVsString text(value);
    text.Replace("\t", " ");
    text.Replace("\r", " ");
    text.Replace("\n", " ");
    while (text.Find("  ") >= 0) {
        while (text.Replace("  ", " ") > 0) {
        }
        text.Trim(" ");
    }
    if (text.IsEmpty()) return false;
    return SetPlain(displayName_, text.view());
}

bool CSipAccount::SetHost(CVsString& field, std::string_view value, bool allowPort) {
    if (Trimmed(value).empty()) return SetPlain(field, {});
    const auto host = CheckedHost(value, allowPort);
    const std::string result = host ? *host : field.str();
    if (result.empty()) return false;
    return SetPlain(field, result);
}

bool CSipAccount::SetDomain(std::string_view value) {
    const CVsString before = domain_;
    const bool usable = SetHost(domain_, value, false);
    if (domain_ != before || Trimmed(value).empty()) {
        proxyTargets_.clear();
        outboundProxyTargets_.clear();
    }
    return usable;
}

bool CSipAccount::SetProxyServer(std::string_view value) {
    const CVsString before = proxyServer_;
    const bool usable = SetHost(proxyServer_, value, true);
    if (proxyServer_ != before || Trimmed(value).empty()) proxyTargets_.clear();
    return usable;
}

bool CSipAccount::SetOutboundSIPProxy(std::string_view value) {
    const CVsString before = outboundSipProxy_;
    const bool usable = SetHost(outboundSipProxy_, value, true);
    if (outboundSipProxy_ != before || Trimmed(value).empty()) outboundProxyTargets_.clear();
    return usable;
}

bool CSipAccount::SetUri(CSipUri& field, std::string_view value) {
    std::string text = Trimmed(value);
    if (text.empty()) {
        if (!field.IsEmpty()) modified_ = true;
        field.Clear();
        return true;
    }
    if (!(text.size() >= 4 && EqualsNoCase(std::string_view(text).substr(0, 4), "sip:")))
        text = "sip:" + text;
    const CSipUri uri(text);
    if (uri.IsEmpty()) return false;
    if (uri.Format() != field.Format()) {
        field = uri;
        modified_ = true;
    }
    return true;
}

bool CSipAccount::SetDialPrefixes(std::string_view value) {
    const std::string text = WithoutSpaces(value);
    std::vector<CVsString> prefixes;
    std::string_view rest = text;
    for (;;) {
        std::string first = NextToken(rest, ';', true);
        std::string second = NextToken(rest, ';', false);
        std::string third = NextToken(rest, ';', false);
        if (first.empty() && second.empty() && third.empty()) break;
        prefixes.emplace_back(std::move(first));
        prefixes.emplace_back(std::move(second));
        prefixes.emplace_back(std::move(third));
    }
    if (prefixes != dialPrefixes_) {
        dialPrefixes_ = std::move(prefixes);
        modified_ = true;
    }
    return true;
}

}  // namespace ringwell
