// The account slots and their registrations: reloading the accounts, the start-up step that waits for the
// socket, the firewall type and the user's set-up, the REGISTER schedule with its keep-alives and
// statuses, and the unregistration at close.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/text/vs_string.h"
#include "sip/manager/sip_registration.h"

namespace ringwell {

class CSipProtocolManager;
class CSipTransaction;
class CSipAccount;

class SipRegistrar {
  public:
    static constexpr std::int32_t kSlotCount = 4;

    explicit SipRegistrar(CSipProtocolManager& manager);
    ~SipRegistrar();
    SipRegistrar(const SipRegistrar&) = delete;
    SipRegistrar& operator=(const SipRegistrar&) = delete;

    void ReloadAccounts();
    // The address the phone is reached at moved (a new local address, a new tunnel channel): every account
    // registers anew at the next step, so that the registrar learns the new contact.
    void RegisterAgain();
    void RunStartupStep(std::uint64_t now);
    void OnRegisterResponse(const CSipTransaction& transaction);
    void BeginClosing();
    void Clear();

    // Each of these is news the start-up step may have waited for: it runs once the message is handled.
    void AllowStartup();
    void SetLinesConfigured();
    void OnCustomLoginDone();
    // Read with the settings, which is no news of its own.
    void SetCustomLoginDone(bool done);
    void ClearTunnelDetection() { tunnelDetectionStarted_ = false; }
    void ResetOverallStatus() { lastOverall_ = 0; }

    [[nodiscard]] CSipRegistration* Registration(std::int32_t slot) const;
    [[nodiscard]] CSipRegistration* FindByCallId(const CVsString& callId) const;
    [[nodiscard]] const CSipAccount* AccountOf(std::int32_t slot) const;
    [[nodiscard]] const std::map<std::int32_t, std::unique_ptr<CSipRegistration>>& Slots() const {
        return slots_;
    }
    [[nodiscard]] bool IsClosing() const { return closing_; }
    // A custom login is required and the user has not completed it yet.
    [[nodiscard]] bool IsCustomLoginPending() const { return !customLoginDone_; }
    [[nodiscard]] bool IsRegistered(std::int32_t slot, std::uint64_t now) const;

  private:
    // The status of one account, with whether it still holds up the close.
    RegistrationStatus Work(CSipRegistration& registration, std::uint64_t now, bool& stillPending,
                            bool& usable);
    bool IsUsable(CSipRegistration& registration, std::uint64_t now);
    void SendKeepAlives(CSipRegistration& registration, std::uint64_t now);
    void Queue(CSipRegistration& registration, std::uint64_t now);

    CSipProtocolManager& manager_;
    std::map<std::int32_t, std::unique_ptr<CSipRegistration>> slots_;
    bool startAllowed_ = false;
    bool tunnelDetectionStarted_ = false;
    bool linesConfigured_ = false;
    bool customLoginDone_ = true;
    bool customLoginAsked_ = false;
    bool closing_ = false;
    bool closingReported_ = false;
    std::int32_t lastOverall_ = 0;
};

// The refresh interval of a binding: early enough that a short binding never lapses.
[[nodiscard]] std::uint64_t RefreshInterval(std::uint32_t expiresSeconds, std::uint64_t reregisterMs);

}  // namespace ringwell
