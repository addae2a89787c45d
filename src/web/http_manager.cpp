#include "web/http_manager.h"

#include <utility>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "settings/setting_macros.h"
#include "settings/settings_accessors.h"
#include "settings/settings_map.h"
#include "settings/settings_text_loader.h"
#include "web/jpeg_decoder.h"
#include "web/url_for_log.h"
#include "web/web_form.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

constexpr std::string_view kMessagesUrlKey = "message_window_settings:CheckForMessagesURL";
constexpr std::string_view kProvisioningUrlKey = "provisioning:ProvisioningURL";
constexpr std::string_view kProvisioningPostKey = "provisioning:ProvisioningPOST";
constexpr std::string_view kLoginServerKey = "custom_login:Server";
constexpr std::string_view kLoginTimeoutKey = "custom_login:ConnectionTimeoutMilliseconds";
constexpr std::string_view kBalanceUrlKey = "balance_text:href";
constexpr std::string_view kSessionUrlKey = "custom_login:ObtainSessionIDURL";
constexpr std::string_view kSessionIdKey = "_no_section:SessionID";
// 0 appends the form to the URL as a query; any other value posts it.
constexpr std::uint32_t kProvisioningGet = 0;
constexpr std::uint32_t kProvisioningPostDefault = 1;

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
    for (auto at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size()))
        text.replace(at, pattern.size(), replacement);
}

// "&Name=" and the encoded value.
void AddField(std::string& form, std::string_view name, std::string_view value) {
    form += '&';
    form.append(name);
    form += '=';
    form += EncodeFormValue(value);
}

}  // namespace

// --- Phases ---

std::int32_t CHttpManager::PhaseProxy::OnStart(std::uint32_t phase) {
    Post(&IVsThreadComponent::OnStart, phase);
    return 0;
}

std::int32_t CHttpManager::PhaseProxy::OnStop(std::uint32_t phase) {
    manager_.Abort();
    Post(&IVsThreadComponent::OnStop, phase);
    return 0;
}

std::int32_t CHttpManager::PhaseProxy::OnPhase(std::uint32_t phase) {
    Post(&IVsThreadComponent::OnPhase, phase);
    return 0;
}

CHttpManager::CHttpManager(HttpManagerServices services)
    : services_(std::move(services)),
      events_(services_.events ? *services_.events : static_cast<IWebReplyEvents&>(dispatcherEvents_)),
      clock_(services_.clock ? *services_.clock : SystemTickClock()),
      timers_(services_.timers ? *services_.timers : VsGetTimerQueue()),
      proxy_(static_cast<IHttpManager&>(*this)),
      phaseProxy_(static_cast<IVsThreadComponent&>(*this), *this) {
    if (!services_.fetch) {
        services_.fetch = [this](const WebExchange& exchange) {
            platform::HttpRequest request;
            request.url = exchange.url;
            if (exchange.body) request.body = *exchange.body;
            request.timeoutMs = exchange.timeoutMs;
            request.form = true;
            request.maxBodyBytes = kMaxReplyBytes;
            request.abort = &abort_;
            request.cookies = &cookies_;
            return platform::HttpFetch(request);
        };
    }
    if (!services_.openLink) services_.openLink = OpenWithDesktop;
    AddProxy<IHttpManager>(proxy_, *this, kHttpManagerName);
}

CHttpManager::~CHttpManager() {
    if (timerId_ != 0) timers_.Remove(timerId_);
}

IVsThreadComponent* CHttpManager::BindPhaseProxy(const VsWorkTarget& where) {
    (void)CVsThreadComponent::BindPhaseProxy(where);
    phaseProxy_.Bind(nullptr, nullptr, where);
    return &phaseProxy_;
}

std::int32_t CHttpManager::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("Http manager thread starting...");
        if (!services_.events) dispatcherEvents_.LookUp();
    }
    return CVsPhaseHandlers::OnStart(phase);
}

std::int32_t CHttpManager::OnStop(std::uint32_t phase) {
    Abort();
    if (phase == 5) {
        stopping_ = true;
        pending_.clear();
        if (timerId_ != 0) timers_.Remove(std::exchange(timerId_, 0));
        dispatcherEvents_.Release();
    }
    return CVsPhaseHandlers::OnStop(phase);
}

std::int32_t CHttpManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason == kTimerFired && id != 0 && id == timerId_) {
        timerId_ = 0;
        RunPending();
    }
    return 0;
}

// --- Pauses ---

void CHttpManager::Run(std::function<void()> request) {
    if (stopping_) return;
    if (!pending_.empty() || clock_.Now() < pauseUntil_) {
        pending_.push_back(std::move(request));
        ArmTimer();
        return;
    }
    request();
}

void CHttpManager::Pause(std::uint32_t milliseconds) { pauseUntil_ = clock_.Now() + milliseconds; }

void CHttpManager::RunPending() {
    while (!pending_.empty() && !stopping_) {
        if (clock_.Now() < pauseUntil_) {
            ArmTimer();
            return;
        }
        auto request = std::move(pending_.front());
        pending_.pop_front();
        request();
    }
}

void CHttpManager::ArmTimer() {
    if (timerId_ != 0 || stopping_) return;
    const std::uint64_t now = clock_.Now();
    const std::uint64_t wait = pauseUntil_ > now ? pauseUntil_ - now : 1;
    timerId_ = timers_.Add(services_.timerTarget ? services_.timerTarget : &GetNotifyProxy(), wait, false);
}

// --- Exchanges ---

std::optional<std::string> CHttpManager::Exchange(const WebExchange& exchange, std::string_view request) {
    if (abort_.load(std::memory_order_acquire)) return std::nullopt;
    auto reply = services_.fetch(exchange);
    if (!reply) {
        // The URL may carry credentials; only its host is told.
        VsTrace(std::string("CHttpManager::")
                    .append(request)
                    .append("(...) failed - no reply from ")
                    .append(UrlForLog(exchange.url)));
    }
    return reply;
}

std::optional<std::string> CHttpManager::Post(std::string_view url, std::string_view form,
                                              std::uint32_t timeoutMs, std::string_view request) {
    PostTarget target = RelocateQuery(url, form);
    return Exchange(WebExchange{std::move(target.url), std::move(target.body), timeoutMs}, request);
}

std::string CHttpManager::Expand(std::string_view url) const {
    const CVsString withCookies = ExpandCookiesMacro(url);
    return std::string(ExpandSettingMacros(withCookies.view(), nat_).view());
}

std::string CHttpManager::NatText() const { return std::string(CVsString::FromUInt(nat_).view()); }

void CHttpManager::OpenInBrowser(const std::string& expandedUrl) {
    if (expandedUrl.empty()) return;
    if (!IsWebLink(expandedUrl)) {
        VsTrace("CHttpManager::OpenInBrowser(...) refused a link that is not a web page");
        return;
    }
    (void)services_.openLink(expandedUrl);
}

// --- Requests ---

void CHttpManager::CheckForMessages() {
    Run([this] { DoCheckForMessages(); });
}

void CHttpManager::SetNatType(bool discovering, FirewallType type) {
    // In turn with the requests: one queued behind a pause carries the type that was known when it was made.
    Run([this, discovering, type] {
        if (!discovering) nat_ = ToCode(type);
    });
}

void CHttpManager::FetchProvisioning(const CVsString& url) {
    Run([this, url] { DoFetchProvisioning(url); });
}

void CHttpManager::FetchSecurityImage(const CVsString& url) {
    Run([this, url] { DoFetchSecurityImage(url); });
}

void CHttpManager::PostProvisioningForm(const CVsString& url, const CVsString& securityId,
                                        const CVsString& fullName, const CVsString& email,
                                        const CVsString& countryId, const CVsString& password) {
    Run([=, this] { DoPostProvisioningForm(url, securityId, fullName, email, countryId, password); });
}

void CHttpManager::FetchPage(const CVsString& url) {
    Run([this, url] { DoFetchPage(url); });
}

void CHttpManager::CustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                               const CVsString& authorizationUser, const CVsString& password) {
    Run([=, this] { DoCustomLogin(server, displayName, userName, authorizationUser, password); });
}

void CHttpManager::RequestBalance(const CVsString& userName, const CVsString& password) {
    Run([=, this] { DoRequestBalance(userName, password); });
}

void CHttpManager::ObtainSessionId(const CVsString& userName, const CVsString& password,
                                   const CVsString& targetUrlTemplate) {
    Run([=, this] { DoObtainSessionId(userName, password, targetUrlTemplate); });
}

void CHttpManager::DoCheckForMessages() {
    if (stopping_ || !events_.IsConnected()) return;
    const std::string url = Expand(GetSetting(kMessagesUrlKey, "").view());
    if (url.empty()) return;
    if (const auto reply = Exchange({url, std::nullopt, 0}, "CheckForMessages"))
        events_.ShowServerMessages(CVsString(*reply));
}

void CHttpManager::DoFetchProvisioning(const CVsString& url) {
    // The provisioning address is used as it stands: it is the one request that carries no macros.
    const CVsString address = url.IsEmpty() ? GetSetting(kProvisioningUrlKey, "") : url;
    std::optional<std::string> reply;
    if (!address.IsEmpty())
        reply = Exchange({std::string(address.view()), std::nullopt, 0}, "FetchProvisioning");
    if (reply) {
        if (events_.IsConnected()) events_.OnProvisioningReply(CVsString(*reply));
        return;
    }
    if (events_.IsConnected()) events_.OnProvisioningReply(CVsString());
    Pause(kProvisioningPauseMs);
}

void CHttpManager::DoFetchSecurityImage(const CVsString& url) {
    std::optional<Picture> picture;
    if (const auto reply = Exchange({Expand(url.view()), std::nullopt, 0}, "FetchSecurityImage")) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply->data());
        JpegDecoder decoder(std::span<const std::uint8_t>(bytes, reply->size()));
        picture = decoder.TakePicture();
        if (!picture)
            VsTrace(std::string("CHttpManager::FetchSecurityImage(...) - ").append(decoder.GetMessage()));
    }
    if (picture) {
        if (events_.IsConnected()) events_.SetProvisioningImage(std::move(picture));
        return;
    }
    if (events_.IsConnected()) events_.SetProvisioningImage(std::nullopt);
    Pause(kSecurityImagePauseMs);
}

void CHttpManager::DoPostProvisioningForm(const CVsString& url, const CVsString& securityId,
                                          const CVsString& fullName, const CVsString& email,
                                          const CVsString& countryId, const CVsString& password) {
    const NameParts name = SplitFullName(fullName.view());
    const std::uint32_t mode = GetSettingInt(kProvisioningPostKey, kProvisioningPostDefault);
    const std::string address = Expand(url.view());
    std::string form;
    AddField(form, "SecurityID", securityId.view());
    AddField(form, "FirstName", name.first);
    AddField(form, "LastName", name.last);
    AddField(form, "FirstNameLastName", fullName.view());
    AddField(form, "Email", email.view());
    AddField(form, "Address", "");
    AddField(form, "CountryID", countryId.view());
    AddField(form, "Password", password.view());
    form += "&NAT=" + NatText();

    std::optional<std::string> reply;
    if (mode == kProvisioningGet)
        reply = Exchange({address + form, std::nullopt, 0}, "PostProvisioningForm");
    else
        reply = Post(address, form, 0, "PostProvisioningForm");
    if (events_.IsConnected()) events_.OnWebFormReply(CVsString(reply.value_or(std::string())));
}

void CHttpManager::DoFetchPage(const CVsString& url) {
    const auto reply = Exchange({Expand(url.view()), std::nullopt, 0}, "FetchPage");
    if (events_.IsConnected()) events_.OnWebFormReply(CVsString(reply.value_or(std::string())));
}

void CHttpManager::DoCustomLogin(std::uint32_t server, const CVsString& displayName,
                                 const CVsString& userName, const CVsString& authorizationUser,
                                 const CVsString& password) {
    std::string key(kLoginServerKey);
    if (server != 1) key += CVsString::FromUInt(server).view();
    const std::string url = Expand(GetSetting(key, "").view());
    std::optional<std::string> reply;
    if (!url.empty()) {
        std::string form;
        AddField(form, "DisplayName", displayName.view());
        AddField(form, "Username", userName.view());
        AddField(form, "AuthorizationUser", authorizationUser.view());
        AddField(form, "Password", password.view());
        form += "&NAT=" + NatText();
        // A server that answers with an error page has not logged the user in: the next one is tried.
        reply = Post(url, form, GetSettingInt(kLoginTimeoutKey, 0), "CustomLogin");
    }
    if (!events_.IsConnected()) return;
    if (reply)
        events_.OnWebFormReply(CVsString(*reply));
    else
        events_.OnCustomLoginFailed(server);
}

void CHttpManager::DoRequestBalance(const CVsString& userName, const CVsString& password) {
    const CVsString setting = GetSetting(kBalanceUrlKey, "");
    if (setting.IsEmpty()) return;
    std::string form;
    AddField(form, "Username", userName.view());
    AddField(form, "Password", password.view());
    const auto reply = Post(Expand(setting.view()), form, 0, "RequestBalance");
    if (reply && events_.IsConnected()) events_.ShowBalance(CVsString(*reply));
}

void CHttpManager::DoObtainSessionId(const CVsString& userName, const CVsString& password,
                                     const CVsString& targetUrl) {
    const std::string url = Expand(GetSetting(kSessionUrlKey, "").view());
    std::optional<std::string> reply;
    if (!url.empty()) {
        std::string form;
        AddField(form, "Username", userName.view());
        AddField(form, "Password", password.view());
        reply = Post(url, form, 0, "ObtainSessionId");
    }
    // The template's own macros are expanded first and the server's session id goes in last, escaped, so
    // that nothing in it can become a macro or another part of the URL.
    std::string link = Expand(targetUrl.view());
    if (reply) {
        SettingsMap values = MakeSettingsMap();
        (void)LoadSettingsText(*reply, values, true, true);
        const auto* sessionId = values.Lookup(kSessionIdKey);
        const CVsString escaped = EscapeMacroValue(sessionId ? sessionId->value.view() : std::string_view{});
        ReplaceAll(link, "$sessionID$", escaped.view());
        ReplaceAll(link, "$sessionid$", escaped.view());
        if (!link.empty()) {
            OpenInBrowser(link);
            return;
        }
    }
    OpenInBrowser(Expand(targetUrl.view()));
}

}  // namespace ringwell
