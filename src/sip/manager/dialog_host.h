// What a dialog and its transactions ask of the SIP manager that owns them: the clock, the settings, the
// line's own addresses and credentials, the socket, the SDP bodies, and the decisions about incoming
// requests that depend on the calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/vs_string.h"
#include "net/inet_address.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_settings.h"
#include "sip/message/contact_binding.h"
#include "sip/message/sip_message.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class CSipDialog;
class CSipTransaction;

struct LineCredentials {
    CVsString userName;
    CVsString password;
};

class ISipDialogHost {
  public:
    [[nodiscard]] virtual std::uint64_t Now() const = 0;
    [[nodiscard]] virtual const SipSettings& Settings() const = 0;
    // The line's own URI for the account slot, where a message to the address toward shows the phone
    // (Contact); the same with "rport" when so configured (the Via's sent-by); and the account's address
    // of record (From).
    [[nodiscard]] virtual CSipUri LineUri(std::int32_t slot, const CVsInetAddress& toward) = 0;
    [[nodiscard]] virtual CSipUri ViaAddress(std::int32_t slot, const CVsInetAddress& toward) = 0;
    [[nodiscard]] virtual CContactBinding LineContact(std::int32_t slot) = 0;
    [[nodiscard]] virtual LineCredentials Credentials(std::int32_t slot) = 0;
    [[nodiscard]] virtual bool IsDirectDial(std::int32_t slot) = 0;
    // The account's outbound proxy, else "hosts:OutBoundSIPProxy", else the account's proxy.
    [[nodiscard]] virtual AddressList OutboundProxies(std::int32_t slot) = 0;
    // Where a dialled target is reached directly: SRV, else the host with the target's port.
    [[nodiscard]] virtual AddressList DirectTargets(const CSipUri& target) = 0;
    [[nodiscard]] virtual CVsInetAddress Resolve(const CSipUri& uri) = 0;
    [[nodiscard]] virtual CVsInetAddress ResolveHostPort(std::string_view host, std::uint16_t port) = 0;
    // Moves each time a look-up is answered "not known yet": what was chosen meanwhile waits for the name.
    [[nodiscard]] virtual std::uint64_t NamesAwaited() const = 0;
    virtual void Send(const CVsInetAddress& destination, CSipMessage& message) = 0;
    // Writes the SDP of the call with this Call-ID into the message; false when there is no call.
    virtual bool WriteSdp(CSipMessage& message, const CVsString& callId, bool hold,
                          const CVsInetAddress& destination, SdpVersioning& versioning,
                          std::uint32_t sessionId) = 0;
    [[nodiscard]] virtual std::uint32_t NextTransactionNumber() = 0;
    virtual void DispatchTransaction(CSipDialog& dialog, CSipTransaction& transaction) = 0;

    // Incoming requests. The status a new INVITE gets before it rings (0: it may ring), and whether the
    // call it would replace exists.
    [[nodiscard]] virtual int ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) = 0;
    // An INVITE inside an established call: the status of the answer (200, or 488 when the offer has no
    // codec in common, which leaves the call as it was).
    [[nodiscard]] virtual std::optional<int> AnswerReInvite(CSipDialog& dialog,
                                                            const CSipMessage& request) = 0;
    // The call of the dialog is established (connected, held or being held or resumed).
    [[nodiscard]] virtual bool IsEstablished(const CSipDialog& dialog) const = 0;
    // Our own REFER is outstanding or answered on this dialog.
    [[nodiscard]] virtual bool AwaitsTransferReport(const CSipDialog& dialog) const = 0;
    // Some line can take a transfer.
    [[nodiscard]] virtual bool CanTakeTransfer() = 0;
    // A line for a request that arrives on a dialog without one, chosen as for a new call: nothing when
    // no account takes it.
    [[nodiscard]] virtual std::optional<std::int32_t> LineForIncoming(const CSipMessage& request,
                                                                      const CVsInetAddress& source) = 0;

  protected:
    ~ISipDialogHost() = default;
};

}  // namespace ringwell
