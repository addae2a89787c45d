// One call or registration exchange: its Call-ID, parties and CSeq, its route and next hop, its
// transactions, and the queue of request records waiting to become requests or answers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/text/vs_string.h"
#include "net/inet_address.h"
#include "sip/manager/dialog_host.h"
#include "sip/manager/line_record.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_transaction.h"
#include "sip/message/contact_binding.h"
#include "sip/message/sip_message.h"

namespace ringwell {

class CSipDialog {
  public:
    static constexpr std::uint64_t kPurgeEveryMs = 2000;
    static constexpr std::uint64_t kKeepServerMs = 30000;
    static constexpr std::uint64_t kKeepClientMs = 32000;
    static constexpr std::uint64_t kExpireAfterMs = 10000;
    static constexpr std::uint64_t kEndingGuardMs = 5000;

    CSipDialog(ISipDialogHost& owner, std::int32_t accountSlot, CVsString id);
    ~CSipDialog();
    CSipDialog(const CSipDialog&) = delete;
    CSipDialog& operator=(const CSipDialog&) = delete;

    void ResolveOutboundProxy();
    void PostRequest(const CLineRecord& record);
    void ProcessRequests();
    // Hands a received message to its transaction, or opens one for a new request. A request that names
    // the dialog wrongly, or comes out of order, changes nothing here: the result is then the status it is
    // to be refused with, outside the dialog. 0 when the dialog took the message or dropped it.
    [[nodiscard]] int OnMessage(const CSipMessage& message, const CVsInetAddress& source);
    void ReportTransaction(CSipTransaction& transaction);
    void Tick(std::uint64_t now, bool force);
    // Finished: closed, or idle with nothing that keeps it (no call, registration or live transaction).
    [[nodiscard]] bool IsExpired(std::uint64_t now, bool inUse) const;
    [[nodiscard]] bool HasLiveTransaction() const;
    void Shutdown();

    // Where a request, or the response to one, goes; nothing while a name that the choice needs is looked
    // up, so that a later way never wins in its place.
    [[nodiscard]] std::optional<CVsInetAddress> SelectNextHop(const CSipTransaction& transaction);
    [[nodiscard]] std::optional<CVsInetAddress> SelectResponseDestination(const CSipTransaction& transaction);

    // The pending incoming INVITE: a server INVITE without a final answer.
    [[nodiscard]] CSipTransaction* PendingServerInvite();
    [[nodiscard]] CSipTransaction* FindTransaction(const CVsString& branch);

    ISipDialogHost& host;
    std::int32_t slot;
    bool closing = false;
    bool closed = false;
    bool established = false;  // an INVITE of the dialog has been answered with 2xx
    bool referSent = false;    // our REFER went out on this dialog
    bool incoming = false;     // a request of the far end opened it
    std::uint64_t lastActivity = 0;
    std::uint64_t lastTick = 0;
    std::uint64_t createdAt = 0;
    std::uint64_t endingSince = 0;
    CVsString callId;
    CContactBinding remote;
    CContactBinding local;
    std::uint32_t cseq = 0;
    std::int64_t remoteCseq = -1;
    CVsInetAddress destination;
    AddressList outboundProxies;
    bool outboundAwaited = false;  // the list was made while a name of it was being looked up
    BindingList routeSet;
    CContactBinding remoteTarget;
    std::deque<CLineRecord> requests;
    std::vector<std::unique_ptr<CSipTransaction>> transactions;
    SdpVersioning sdp;
    std::uint32_t sessionId = 0;

  private:
    void StartNextRequest();
    // The status a new request of the far end is refused with before it may change anything; 0 when
    // it may open a transaction.
    [[nodiscard]] int Screen(const CSipMessage& request) const;
    [[nodiscard]] CSipTransaction* FirstOpenTransaction();
    [[nodiscard]] bool AwaitsAckOfAnswer() const;
};

}  // namespace ringwell
