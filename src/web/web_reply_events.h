// Where the HTTP manager's outcomes go: the user interface, found by name when the manager starts. Every
// request reports here and nowhere else; tests put a recorder in its place.
#pragma once

#include <cstdint>
#include <optional>

#include "components/picture.h"
#include "components/ui_manager_interface.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class IWebReplyEvents {
  public:
    virtual ~IWebReplyEvents() = default;

    // False before the user interface was found and after the manager stopped: nothing is reported then.
    [[nodiscard]] virtual bool IsConnected() const = 0;
    virtual void ShowServerMessages(const CVsString& reply) = 0;
    // The provisioning server's whole reply, its success flag and country list; empty when the fetch failed.
    virtual void OnProvisioningReply(const CVsString& reply) = 0;
    virtual void SetProvisioningImage(std::optional<Picture> picture) = 0;
    // The reply to a web form or a login request; empty when the request failed.
    virtual void OnWebFormReply(const CVsString& reply) = 0;
    // The login server of that number did not answer.
    virtual void OnCustomLoginFailed(std::uint32_t server) = 0;
    virtual void ShowBalance(const CVsString& reply) = 0;
};

// The user interface's proxy, looked up at the work dispatcher.
class DispatcherWebReplyEvents final : public IWebReplyEvents {
  public:
    void LookUp();
    void Release() { ui_.reset(); }

    [[nodiscard]] bool IsConnected() const override { return static_cast<bool>(ui_); }
    void ShowServerMessages(const CVsString& reply) override;
    void OnProvisioningReply(const CVsString& reply) override;
    void SetProvisioningImage(std::optional<Picture> picture) override;
    void OnWebFormReply(const CVsString& reply) override;
    void OnCustomLoginFailed(std::uint32_t server) override;
    void ShowBalance(const CVsString& reply) override;

  private:
    ComponentPtr<IUiManager> ui_;
};

}  // namespace ringwell
