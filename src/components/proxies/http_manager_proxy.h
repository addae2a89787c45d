// The proxy through which other threads call the HTTP manager: each request is queued to the HTTP
// manager's own thread, so that a slow web server never holds up the caller's.
#pragma once

#include "components/http_manager_interface.h"
#include "components/thread_proxy.h"

namespace ringwell {

class HttpManagerProxy final : public ThreadProxy<IHttpManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void CheckForMessages() override { Post(&IHttpManager::CheckForMessages); }
    void SetNatType(bool discovering, FirewallType type) override {
        Post(&IHttpManager::SetNatType, discovering, type);
    }
    void FetchProvisioning(const CVsString& url) override { Post(&IHttpManager::FetchProvisioning, url); }
    void FetchSecurityImage(const CVsString& url) override { Post(&IHttpManager::FetchSecurityImage, url); }
    void PostProvisioningForm(const CVsString& url, const CVsString& securityId, const CVsString& fullName,
                              const CVsString& email, const CVsString& countryId,
                              const CVsString& password) override {
        Post(&IHttpManager::PostProvisioningForm, url, securityId, fullName, email, countryId, password);
    }
    void FetchPage(const CVsString& url) override { Post(&IHttpManager::FetchPage, url); }
    void CustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                     const CVsString& authorizationUser, const CVsString& password) override {
        Post(&IHttpManager::CustomLogin, server, displayName, userName, authorizationUser, password);
    }
    void RequestBalance(const CVsString& userName, const CVsString& password) override {
        Post(&IHttpManager::RequestBalance, userName, password);
    }
    void ObtainSessionId(const CVsString& userName, const CVsString& password,
                         const CVsString& targetUrlTemplate) override {
        Post(&IHttpManager::ObtainSessionId, userName, password, targetUrlTemplate);
    }
    void OnNewLineRecord(std::uint32_t value) override { Post(&IHttpManager::OnNewLineRecord, value); }
};

}  // namespace ringwell
