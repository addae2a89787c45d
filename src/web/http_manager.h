// The HTTP manager: the phone's requests to the provider's web server (message checks, provisioning, the
// security picture, account forms, custom login, balance, session ids), each run to completion on the
// manager's own thread and reported to the user interface. A stop ends the exchange in flight at once, so
// a silent server never holds up the phone's exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "components/http_manager_interface.h"
#include "components/proxies/http_manager_proxy.h"
#include "components/thread_component.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "platform/http_request.h"
#include "web/web_reply_events.h"

namespace ringwell {

// One exchange with a web server: a GET, or a form POST of the body.
struct WebExchange {
    std::string url;
    std::optional<std::string> body;
    // 0: the HTTP routine's default.
    std::uint32_t timeoutMs = 0;
};

// The reply's body when the server answered 2xx with one; nothing otherwise.
using WebFetch = std::function<std::optional<std::string>(const WebExchange&)>;

// What the manager works with. Null members take the phone's own: the HTTP routine with the manager's
// cookie jar, the user interface found at the dispatcher, the desktop's link handler, the system clock and
// the process's timer queue.
struct HttpManagerServices {
    WebFetch fetch;
    IWebReplyEvents* events = nullptr;
    std::function<bool(std::string_view url)> openLink;
    const TickClock* clock = nullptr;
    CVsTimerQueue* timers = nullptr;
    // The timer's target; the manager's own notification proxy unless given.
    IVsNotify* timerTarget = nullptr;
};

class CHttpManager final : public CVsThreadComponent, public IHttpManager {
  public:
    // After a failed provisioning fetch or security picture, the requests queued behind wait this long, so
    // that a dialog that asks again at once does not hammer the server.
    static constexpr std::uint32_t kProvisioningPauseMs = 2000;
    static constexpr std::uint32_t kSecurityImagePauseMs = 500;
    // No reply the phone asks for comes near this.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

    explicit CHttpManager(HttpManagerServices services = {});

    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    // The timer queue's tick, which ends a pause.
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;
    // The phases come through a proxy of the manager's own, which marks the stop before queueing it: the
    // manager's thread may be inside an exchange and take the stop only when that ends.
    IVsThreadComponent* BindPhaseProxy(const VsWorkTarget& where) override;

    // IHttpManager.
    void CheckForMessages() override;
    void SetNatType(bool discovering, FirewallType type) override;
    void FetchProvisioning(const CVsString& url) override;
    void FetchSecurityImage(const CVsString& url) override;
    void PostProvisioningForm(const CVsString& url, const CVsString& securityId, const CVsString& fullName,
                              const CVsString& email, const CVsString& countryId,
                              const CVsString& password) override;
    void FetchPage(const CVsString& url) override;
    void CustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                     const CVsString& authorizationUser, const CVsString& password) override;
    void RequestBalance(const CVsString& userName, const CVsString& password) override;
    void ObtainSessionId(const CVsString& userName, const CVsString& password,
                         const CVsString& targetUrlTemplate) override;
    // No request of the manager's waits for a line, so a new one changes nothing here.
    void OnNewLineRecord(std::uint32_t) override {}

    // Any thread: the exchange in flight fails now, and no other is started.
    void Abort() { abort_.store(true, std::memory_order_release); }

    [[nodiscard]] std::uint32_t GetNatType() const { return nat_; }
    [[nodiscard]] std::size_t GetPendingCount() const { return pending_.size(); }

  private:
    class PhaseProxy final : public ThreadProxy<IVsThreadComponent> {
      public:
        PhaseProxy(IVsThreadComponent& target, CHttpManager& manager)
            : ThreadProxy(target), manager_(manager) {}
        std::int32_t OnStart(std::uint32_t phase) override;
        std::int32_t OnStop(std::uint32_t phase) override;
        std::int32_t OnPhase(std::uint32_t phase) override;

      private:
        CHttpManager& manager_;
    };

    ~CHttpManager() override;

    // Runs the request now, or after the pause and the requests queued before it.
    void Run(std::function<void()> request);
    void Pause(std::uint32_t milliseconds);
    void RunPending();
    void ArmTimer();

    [[nodiscard]] std::optional<std::string> Exchange(const WebExchange& exchange, std::string_view request);
    [[nodiscard]] std::optional<std::string> Post(std::string_view url, std::string_view form,
                                                  std::uint32_t timeoutMs, std::string_view request);
    // The cookies macro, then the setting macros with the NAT type.
    [[nodiscard]] std::string Expand(std::string_view url) const;
    // Only web pages are handed to the desktop.
    void OpenInBrowser(const std::string& expandedUrl);
    [[nodiscard]] std::string NatText() const;

    void DoCheckForMessages();
    void DoFetchProvisioning(const CVsString& url);
    void DoFetchSecurityImage(const CVsString& url);
    void DoPostProvisioningForm(const CVsString& url, const CVsString& securityId, const CVsString& fullName,
                                const CVsString& email, const CVsString& countryId,
                                const CVsString& password);
    void DoFetchPage(const CVsString& url);
    void DoCustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                       const CVsString& authorizationUser, const CVsString& password);
    void DoRequestBalance(const CVsString& userName, const CVsString& password);
    void DoObtainSessionId(const CVsString& userName, const CVsString& password, const CVsString& targetUrl);

    HttpManagerServices services_;
    platform::HttpCookieJar cookies_;
    std::atomic<bool> abort_{false};
    DispatcherWebReplyEvents dispatcherEvents_;
    IWebReplyEvents& events_;
    const TickClock& clock_;
    CVsTimerQueue& timers_;
    HttpManagerProxy proxy_;
    PhaseProxy phaseProxy_;

    std::uint32_t nat_ = 0;
    bool stopping_ = false;
    std::uint64_t pauseUntil_ = 0;
    std::uint32_t timerId_ = 0;
    std::deque<std::function<void()>> pending_;
};

}  // namespace ringwell
