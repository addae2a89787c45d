// One SIP transaction of a dialog: a request this phone sends with the responses it gets, or a request it
// received with the responses it gives. It builds every message on the wire, answers one digest challenge,
// and keeps its own resend and time-out clock.
#pragma once

#include <cstdint>

#include "core/text/vs_string.h"
#include "net/inet_address.h"
#include "sip/manager/line_record.h"
#include "sip/message/contact_binding.h"
#include "sip/message/sip_message.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class CSipDialog;

enum class TransactionKind : std::uint32_t {
    Client = 1,
    ClientRetried = 2,
    Cancelling = 3,  // a client INVITE that now sends CANCEL
    Server = 4,
};

class CSipTransaction {
  public:
    // Redirections one call follows before it fails: a loop of 3xx answers must end.
    static constexpr std::uint32_t kMaxRedirects = 5;

    explicit CSipTransaction(CSipDialog& owner);

    void OnMessage(const CSipMessage& message, const CVsInetAddress& source);
    void OnTimer(std::uint64_t now);
    void ResetTimer() {
        lastSend = 0;
        resendInterval = 0;
    }

    [[nodiscard]] bool IsClient() const { return kind != TransactionKind::Server; }
    [[nodiscard]] bool IsServer() const { return kind == TransactionKind::Server; }
    [[nodiscard]] bool IsProvisional() const { return status >= 100 && status <= 199; }
    [[nodiscard]] bool IsCompleted() const { return status != 0 && !IsProvisional(); }
    [[nodiscard]] bool IsSuccess() const { return status >= 200 && status <= 299; }
    [[nodiscard]] bool InProgress() const { return IsClient() && !IsCompleted(); }

    // Fresh branch values, with the "z9hG4bK" prefix.
    void MakeBranchIds();

    CSipDialog* dialog;
    std::uint32_t cseq = 0;
    TransactionKind kind = TransactionKind::Client;
    SipMethod method = SipMethod::Invite;
    CVsString methodName;
    int status = 0;
    CVsString reason;
    CContactBinding remote;
    CContactBinding local;
    UriList vias;
    BindingList routeSet;
    CContactBinding remoteTarget;
    CContactBinding redirectTarget;
    CVsInetAddress peer;
    CVsString body;
    bool bodyIsSdp = false;
    std::uint64_t lastSend = 0;
    std::uint64_t resendInterval = 0;
    std::uint64_t lastReceive = 0;
    std::uint64_t endedAt = 0;
    std::uint64_t endingSince = 0;
    std::uint32_t nonceCount = 0;
    CLineRecord record;
    CVsString branch;
    CVsString ackBranch;
    bool acknowledged = false;
    bool ackMissing = false;  // a server INVITE's 2xx was resent until timed out, and no ACK came
    bool hold = false;
    UriList cancelVias;
    CContactBinding finalTo;
    CSipUri requestUri;     // of a received request, and of the last request sent
    CVsInetAddress sentTo;  // where the request went
    CSipMessage request;    // a received request, for the responses that echo it
    bool cancelAnswered = false;

  private:
    void OnRequest(const CSipMessage& message, const CVsInetAddress& source);
    void OnResponse(const CSipMessage& message, const CVsInetAddress& source);
    void OnServerInvite(const CSipMessage& message);
    void OnServerNonInvite(const CSipMessage& message);
    void SendRequest(std::uint64_t now);
    void SendResponse(std::uint64_t now);
    void SendCancelAnswer(int code, std::uint64_t now);
    void MarkSent(std::uint64_t now);
    void Fail(std::uint64_t now);
    void Report();
    void Reissue(const CLineRecord& copy);
    void SetStatus(int code);
    [[nodiscard]] bool IsTimedOut(std::uint64_t now, bool bye) const;
    [[nodiscard]] bool IsResendDue(std::uint64_t now) const;
    void AddAuthorization(CSipMessage& message, std::string_view methodText, const CSipUri& uri);
};

}  // namespace ringwell
