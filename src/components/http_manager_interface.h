// The web-service requests of the phone. Each runs to completion on the HTTP manager's own thread, so a
// slow server holds up nothing else; its outcome goes to the user interface.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class IHttpManager : public virtual IVsUnknown {
  public:
    // {87D00BBC-8156-4422-943F-11E746426CDA}
    static constexpr Guid kIid =
        Guid::FromFields(0x87D00BBC, 0x8156, 0x4422, {0x94, 0x3F, 0x11, 0xE7, 0x46, 0x42, 0x6C, 0xDA});

    virtual void CheckForMessages() = 0;
    // While detection is still running the type is not kept.
    virtual void SetNatType(bool discovering, FirewallType type) = 0;
    // An empty address fetches the configured provisioning page.
    virtual void FetchProvisioning(const CVsString& url) = 0;
    virtual void FetchSecurityImage(const CVsString& url) = 0;
    virtual void PostProvisioningForm(const CVsString& url, const CVsString& securityId,
                                      const CVsString& fullName, const CVsString& email,
                                      const CVsString& countryId, const CVsString& password) = 0;
    virtual void FetchPage(const CVsString& url) = 0;
    // Server 1 is the first login server.
    virtual void CustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                             const CVsString& authorizationUser, const CVsString& password) = 0;
    virtual void RequestBalance(const CVsString& userName, const CVsString& password) = 0;
    virtual void ObtainSessionId(const CVsString& userName, const CVsString& password,
                                 const CVsString& targetUrlTemplate) = 0;
    // The user interface made the display record of a line it had none for; the value is always 0.
    virtual void OnNewLineRecord(std::uint32_t value) = 0;

  protected:
    ~IHttpManager() override = default;
};

}  // namespace ringwell
