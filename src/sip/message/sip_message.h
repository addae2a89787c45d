// The one in-memory form of a SIP request or response: every header the phone understands in a typed field,
// read from a datagram and written back as one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "sip/message/contact_binding.h"
#include "sip/message/digest_auth.h"
#include "sip/message/sip_uri.h"
#include "sip/message/sip_vocabulary.h"

namespace ringwell {

using UriList = std::vector<CSipUri>;
using BindingList = std::vector<CContactBinding>;

// The fields of a Subscription-State header, handed in and out as one value.
struct SipSubscriptionState {
    bool present = false;
    CVsString state;
    std::uint32_t expires = 0;
    CVsString expiresText;
    CVsString reason;
    std::uint32_t retryAfter = 0;
    CVsString retryAfterText;
    friend bool operator==(const SipSubscriptionState&, const SipSubscriptionState&) = default;
};

class CSipMessage {
  public:
    // An empty record, as Reset leaves it: invalid until built or parsed.
    CSipMessage() = default;
    // A request.
    CSipMessage(SipMethod requestMethod, const CSipUri& uri);
    // A response with the phone's phrase for the code.
    explicit CSipMessage(int code);
    // A received datagram; isInvalid tells whether it was a SIP message.
    explicit CSipMessage(std::string_view datagram) { ParseMessage(datagram); }

    // The message of a datagram, or nothing when its start line is not a SIP one.
    static std::optional<CSipMessage> Parse(std::string_view datagram);
    // Replaces this record by the datagram's message; false, with the record reset, when it is none.
    bool ParseMessage(std::string_view datagram);

    // The datagram's text: start line, headers in their fixed order, blank line and body.
    [[nodiscard]] std::string SerializeMessage() const;

    void Reset() { *this = CSipMessage(); }
    void Clear() { Reset(); }

    void SetStatusCode(int code);
    [[nodiscard]] int GetKnownStatusCode() const { return SipKnownStatusCode(statusCode); }

    // Header accessors; the caller's objects are overwritten.
    void GetFrom(CContactBinding& out) const { out = from.value_or(CContactBinding()); }
    void GetTo(CContactBinding& out) const { out = to.value_or(CContactBinding()); }
    void GetReferTo(CContactBinding& out) const { out = referTo.value_or(CContactBinding()); }
    void GetReferredBy(CContactBinding& out) const { out = referredBy.value_or(CContactBinding()); }
    void SetFrom(const CContactBinding& binding) { from = binding; }
    void SetTo(const CContactBinding& binding) { to = binding; }
    void SetReferTo(const CContactBinding& binding) { referTo = binding; }
    void SetReferredBy(const CContactBinding& binding) { referredBy = binding; }

    void GetContactUri(CSipUri& out) const;
    void AddContactUri(const CSipUri& uri) { contacts.emplace_back(uri); }
    void AddContact(const CContactBinding& binding) { contacts.push_back(binding); }
    void ClearContacts() { contacts.clear(); }
    void ClearRecordRoutes() { recordRoutes.clear(); }
    void ClearRoutes() { routes.clear(); }
    // The smallest non-zero expires among the Contact entries that give one.
    [[nodiscard]] std::optional<std::uint32_t> GetMinContactExpires() const;
    [[nodiscard]] std::optional<CContactBinding> GetFirstRecordRoute() const;
    void GetRecordRoutes(BindingList& out) const { out = recordRoutes; }
    void GetRoutes(BindingList& out) const { out = routes; }
    // Both append to the stored list, which they do not clear first.
    void SetRecordRoutes(const BindingList& list) {
        recordRoutes.insert(recordRoutes.end(), list.begin(), list.end());
    }
    void SetRoutes(const BindingList& list) { routes.insert(routes.end(), list.begin(), list.end()); }

    void GetTopVia(CSipUri& out) const;
    void GetVias(UriList& out) const { out = vias; }
    void SetVias(const UriList& list) { vias = list; }
    [[nodiscard]] bool HasVia() const { return !vias.empty(); }
    void AddVia(const CSipUri& via) { vias.push_back(via); }

    [[nodiscard]] SipSubscriptionState GetSubscriptionState() const;
    void SetSubscriptionState(const SipSubscriptionState& state);

    [[nodiscard]] std::optional<SipDigestChallenge> GetWwwAuthenticate() const;
    [[nodiscard]] std::optional<SipDigestChallenge> GetProxyAuthenticate() const;
    void SetAuthorization(const SipCredentials& credentials);
    void SetProxyAuthorization(const SipCredentials& credentials);

    bool isRequest = true;
    bool useCompactHeaders = false;
    bool isInvalid = true;
    SipMethod method = SipMethod::Unknown;
    CVsString methodName;  // the request's method text when method is Unknown
    CSipUri requestUri;

    bool hasAuthorization = false;
    SipCredentials authorization;
    bool hasProxyAuthorization = false;
    SipCredentials proxyAuthorization;

    int statusCode = 0;
    CVsString reasonPhrase;

    bool hasWwwAuthenticate = false;
    SipDigestChallenge wwwAuthenticate;
    bool hasProxyAuthenticate = false;
    SipDigestChallenge proxyAuthenticate;

    bool acceptsSdp = true;
    bool bodyIsSdp = false;
    bool bodyIsSipfrag = false;
    CVsString callId;
    bool hasContentLength = false;
    std::uint32_t contentLength = 0;  // as received; the written length is always the body's
    std::int32_t cseq = -1;           // -1: no CSeq header
    SipMethod cseqMethod = SipMethod::Unknown;
    CVsString cseqMethodName;
    bool hasExpires = false;
    std::uint32_t expires = 0;
    CVsString expiresText;
    std::optional<CContactBinding> from;
    std::optional<CContactBinding> to;
    bool hasMaxForwards = false;
    std::uint32_t maxForwards = 0;
    CVsString organization;
    bool hasRetryAfter = false;
    std::uint32_t retryAfter = 0;  // set by whoever builds the message; the parser leaves it 0
    CVsString retryAfterText;
    CVsString subject;
    CVsString also;
    CVsString event;
    BindingList routes;
    BindingList recordRoutes;
    BindingList contacts;  // highest q first after parsing
    UriList vias;          // top first
    CVsString allow;
    CSipUri replaces;  // the Call-ID as user and host, the tags as parameters
    bool hasSubscriptionState = false;
    CVsString subscriptionState;  // the state token, such as active or terminated
    std::uint32_t subscriptionExpires = 0;
    CVsString subscriptionExpiresText;
    CVsString subscriptionReason;
    std::uint32_t subscriptionRetryAfter = 0;
    CVsString subscriptionRetryAfterText;
    std::optional<CContactBinding> referTo;
    std::optional<CContactBinding> referredBy;
    CVsString body;

    friend bool operator==(const CSipMessage&, const CSipMessage&) = default;

  private:
    void ReadHeader(std::string_view name, std::string_view value);
};

}  // namespace ringwell
