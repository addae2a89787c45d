// One SIP account as the phone uses it: names, password, domain, proxies and switches, each value normalised
// and checked by its setter, with a flag that tells whether anything stored changed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "net/inet_address.h"
#include "sip/message/contact_binding.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class ISipResolver;
enum class FirewallType : std::uint32_t;

// Tri-state switches hold one of these.
enum class TriState : std::int32_t { Automatic = -1, Off = 0, On = 1 };

class CSipAccount {
  public:
    CSipAccount() { Clear(); }

    // Every field to its cleared value, except the three provider texts and the alias list.
    void Clear();
    void Assign(const CSipAccount& other) { *this = other; }

    // A display name, and either direct dialling by address or both a domain and a user name.
    [[nodiscard]] bool IsConfigured() const;

    [[nodiscard]] bool GetProxyServerEnabled() const { return proxyServerEnabled_; }
    [[nodiscard]] const CVsString& GetGloballyUniqueAccountID() const { return globallyUniqueAccountId_; }
    [[nodiscard]] const CVsString& GetUpdateUserSettingsURL() const { return updateUserSettingsUrl_; }
    [[nodiscard]] const CVsString& GetProviderWebURL() const { return providerWebUrl_; }
    [[nodiscard]] const CVsString& GetUsername() const { return username_; }
    // The authorization user name, or the user name when none is set.
    [[nodiscard]] const CVsString& GetAuthorizationUsername() const;
    // The user name and every alias, joined by ",".
    [[nodiscard]] CVsString GetUsernames() const;
    [[nodiscard]] const std::vector<CVsString>& GetUsernameAliases() const { return usernameAliases_; }
    [[nodiscard]] const CVsString& GetDisplayName() const { return displayName_; }
    [[nodiscard]] const CVsString& GetPassword() const { return password_; }
    [[nodiscard]] const CVsString& GetDomain() const { return domain_; }
    [[nodiscard]] const CVsString& GetProxyServer() const { return proxyServer_; }
    [[nodiscard]] const CVsString& GetOutboundSIPProxy() const { return outboundSipProxy_; }
    [[nodiscard]] CSipUri GetVoiceMailServer() const { return voiceMailServer_; }
    [[nodiscard]] CSipUri GetForwardTo() const { return forwardTo_; }
    [[nodiscard]] bool GetUseVoiceMail() const { return useVoiceMail_; }
    [[nodiscard]] TriState GetSendInternalIP() const { return sendInternalIp_; }
    [[nodiscard]] TriState GetShouldRegisterSwitch() const { return shouldRegister_; }
    [[nodiscard]] TriState GetShouldUseOutboundSIPProxy() const { return shouldUseOutboundSipProxy_; }
    [[nodiscard]] bool GetDirectDialIP() const { return directDialIp_; }
    // Groups of three texts, in order.
    [[nodiscard]] const std::vector<CVsString>& GetDialPrefixes() const { return dialPrefixes_; }
    [[nodiscard]] bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    [[nodiscard]] bool IsVoiceMailInUse() const { return useVoiceMail_ && !voiceMailServer_.IsEmpty(); }
    [[nodiscard]] bool IsForwardingInUse() const { return !useVoiceMail_ && !forwardTo_.IsEmpty(); }
    [[nodiscard]] bool ShouldRegister() const { return !directDialIp_ && shouldRegister_ != TriState::Off; }

    // Each setter answers whether the value was usable; a refused value leaves the stored one.
    bool SetGloballyUniqueAccountID(std::string_view value) {
        return SetPlain(globallyUniqueAccountId_, value);
    }
    bool SetUpdateUserSettingsURL(std::string_view value) { return SetPlain(updateUserSettingsUrl_, value); }
    bool SetProviderWebURL(std::string_view value) { return SetPlain(providerWebUrl_, value); }
    // A comma-separated list: the first name is the user name, the others its aliases.
    bool SetUsername(std::string_view value);
    bool SetAuthorizationUsername(std::string_view value);
    // Spaces inside a password are part of it; only the ends are trimmed.
    bool SetPassword(std::string_view value);
    bool SetDisplayName(std::string_view value);
    bool SetDomain(std::string_view value);
    bool SetProxyServer(std::string_view value);
    bool SetOutboundSIPProxy(std::string_view value);
    bool SetVoiceMailServer(std::string_view value) { return SetUri(voiceMailServer_, value); }
    bool SetForwardTo(std::string_view value) { return SetUri(forwardTo_, value); }
    bool SetDialPrefixes(std::string_view value);
    void SetProxyServerEnabled(bool on) { SetSwitch(proxyServerEnabled_, on); }
    void SetUseVoiceMail(bool on) { SetSwitch(useVoiceMail_, on); }
    void SetSendInternalIP(TriState value) { SetSwitch(sendInternalIp_, value); }
    void SetShouldRegister(TriState value) { SetSwitch(shouldRegister_, value); }
    void SetShouldUseOutboundSIPProxy(TriState value) { SetSwitch(shouldUseOutboundSipProxy_, value); }
    void SetDirectDialIP(bool on) { SetSwitch(directDialIp_, on); }

    // Addressing: where requests go and which address the account shows.
    AddressList GetProxyTargets(bool useCache, ISipResolver& resolver);
    AddressList GetOutboundProxyTargets(bool useCache, ISipResolver& resolver);
    bool HasProxyTargets(ISipResolver& resolver);
    bool ShouldSendInternalAddress(FirewallType firewall, const CVsInetAddress& tested,
                                   ISipResolver& resolver);
    bool ShouldUseOutboundProxy(FirewallType firewall, ISipResolver& resolver);
    [[nodiscard]] CContactBinding BuildAddressOfRecord(FirewallType firewall, const CVsInetAddress& tunnel,
                                                       const CVsInetAddress& local) const;
    CSipUri BuildViaAddress(FirewallType firewall, const CVsInetAddress& tunnel,
                            const CVsInetAddress& publicAddress, const CVsInetAddress& local, bool rport,
                            const CVsInetAddress& tested, std::uint16_t publicPort, ISipResolver& resolver);

  private:
    bool SetPlain(CVsString& field, std::string_view value);
    bool SetHost(CVsString& field, std::string_view value, bool allowPort);
    bool SetUri(CSipUri& field, std::string_view value);
    template <typename T>
    void SetSwitch(T& field, T value) {
        if (field != value) modified_ = true;
        field = value;
    }

    bool proxyServerEnabled_ = true;
    CVsString globallyUniqueAccountId_;
    CVsString updateUserSettingsUrl_;
    CVsString providerWebUrl_;
    CVsString username_;
    CVsString authorizationUsername_;
    CVsString displayName_;
    CVsString password_;
    CVsString domain_;
    AddressList proxyTargets_;
    CVsString proxyServer_;
    AddressList outboundProxyTargets_;
    CVsString outboundSipProxy_;
    CSipUri voiceMailServer_;
    CSipUri forwardTo_;
    bool useVoiceMail_ = true;
    std::vector<CVsString> usernameAliases_;
    TriState sendInternalIp_ = TriState::Automatic;
    TriState shouldRegister_ = TriState::Automatic;
    TriState shouldUseOutboundSipProxy_ = TriState::Automatic;
    bool directDialIp_ = false;
    std::vector<CVsString> dialPrefixes_;
    bool modified_ = false;
};

}  // namespace ringwell
