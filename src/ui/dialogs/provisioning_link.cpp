#include "ui/dialogs/provisioning_link.h"

#include "core/text/ascii.h"
#include "settings/setting_macros.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

constexpr std::string_view kSessionIdMacro = "$sessionid$";

bool HoldsSessionId(std::string_view link) {
    if (link.size() < kSessionIdMacro.size()) return false;
    for (std::size_t at = 0; at + kSessionIdMacro.size() <= link.size(); ++at)
        if (EqualsNoCase(link.substr(at, kSessionIdMacro.size()), kSessionIdMacro)) return true;
    return false;
}

}  // namespace

std::optional<LinkToOpen> PrepareLink(CSettingsStore& store, std::string_view link, LinkSource source,
                                      std::uint32_t nat) {
    const std::string safe = source == LinkSource::Reply ? StripSecretMacros(link) : std::string(link);
    if (safe.empty()) return std::nullopt;
    const std::string expanded =
        ExpandSettingMacros(store, ExpandCookiesMacro(store, safe).view(), nat).str();
    if (!IsWebLink(expanded)) return std::nullopt;
    if (HoldsSessionId(safe)) return LinkToOpen{safe, true};
    return LinkToOpen{expanded, false};
}

}  // namespace ringwell
