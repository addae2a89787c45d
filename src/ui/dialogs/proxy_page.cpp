#include "ui/dialogs/proxy_page.h"

#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"

namespace ringwell {
namespace {

constexpr std::array<std::string_view, kProxyFieldCount> kFieldKeys = {
    "general:DisplayName", "general:Username",    "general:Domain",           "general:AuthorizationUsername",
    "general:Password",    "general:ProxyServer", "general:OutboundSIPProxy",
};

std::string Numbered(std::string_view key, std::size_t page) {
    std::string name(key);
    if (page != 0) name += std::to_string(page);
    return name;
}

bool IsPassword(std::size_t index) { return index == static_cast<std::size_t>(ProxyField::Password); }

BurrowUse BurrowFromSetting(std::uint32_t value) {
    if (value == 0) return BurrowUse::Off;
    if (value == 1) return BurrowUse::On;
    return BurrowUse::Automatic;
}

}  // namespace

std::string ProxyFieldKey(ProxyField field, std::size_t page) {
    return Numbered(kFieldKeys[static_cast<std::size_t>(field)], page);
}

std::string ProxyEnabledKey(std::size_t page) { return Numbered("general:ProxyServerEnabled", page); }

ProxyPageValues LoadProxyPage(std::size_t page) {
    ProxyPageValues values;
    for (std::size_t i = 0; i < kProxyFieldCount; ++i) {
        const std::string key = Numbered(kFieldKeys[i], page);
        values.texts[i] = IsPassword(i) ? GetEncipheredSetting(key, "").str() : GetSetting(key, "").str();
    }
    // Accounts are enabled unless the user turned them off.
    values.enabled = GetSettingInt(ProxyEnabledKey(page), 1) != 0;
    values.burrow = BurrowFromSetting(GetSettingInt(kBurrowKey, static_cast<std::uint32_t>(-1)));
    return values;
}

std::optional<ProxyPageProblem> CheckProxyPage(const ProxyPageValues& values, bool directDial) {
    if (values.Text(ProxyField::DisplayName).empty()) return ProxyPageProblem::MissingDisplayName;
    if (directDial) return std::nullopt;
    if (values.Text(ProxyField::Domain).empty()) return ProxyPageProblem::MissingDomain;
    if (values.Text(ProxyField::Username).empty()) return ProxyPageProblem::MissingUsername;
    return std::nullopt;
}

std::string_view ProblemTextKey(ProxyPageProblem problem) {
    switch (problem) {
        case ProxyPageProblem::MissingDisplayName:
            return "proxy_dialog:MissingDisplayName";
        case ProxyPageProblem::MissingDomain:
            return "proxy_dialog:MissingDomain";
        case ProxyPageProblem::MissingUsername:
            return "proxy_dialog:MissingUsername";
    }
    return "proxy_dialog:MissingDisplayName";
}

bool SaveProxyPage(std::size_t page, const ProxyPageValues& loaded, const ProxyPageValues& edited) {
    bool wrote = false;
    for (std::size_t i = 0; i < kProxyFieldCount; ++i) {
        if (edited.texts[i] == loaded.texts[i]) continue;
        const std::string key = Numbered(kFieldKeys[i], page);
        if (IsPassword(i))
            SetEncipheredSetting(key, edited.texts[i], false);
        else
            SetSetting(key, edited.texts[i], false);
        wrote = true;
    }
    if (edited.enabled != loaded.enabled) {
        SetSettingInt(ProxyEnabledKey(page), edited.enabled ? 1U : 0U, false);
        wrote = true;
    }
    if (edited.burrow != loaded.burrow) {
        SetSettingInt(kBurrowKey, static_cast<std::uint32_t>(static_cast<std::int32_t>(edited.burrow)),
                      false);
        wrote = true;
    }
    return wrote;
}

}  // namespace ringwell
