#include "sip/message/sip_message.h"

#include <algorithm>

namespace ringwell {

CSipMessage::CSipMessage(SipMethod requestMethod, const CSipUri& uri)
    : isInvalid(false), method(requestMethod), requestUri(uri) {}

CSipMessage::CSipMessage(int code) : isRequest(false), isInvalid(false) { SetStatusCode(code); }

void CSipMessage::SetStatusCode(int code) {
    statusCode = code;
    reasonPhrase = CVsString(SipReasonPhrase(code));
}

void CSipMessage::GetContactUri(CSipUri& out) const {
    out = contacts.empty() ? CSipUri() : contacts.front().Uri();
}

std::optional<std::uint32_t> CSipMessage::GetMinContactExpires() const {
    std::optional<std::uint32_t> least;
    for (const auto& contact : contacts) {
        if (!contact.HasExpires() || contact.Expires() == 0) continue;
        if (!least || contact.Expires() < *least) least = contact.Expires();
    }
    return least;
}

std::optional<CContactBinding> CSipMessage::GetFirstRecordRoute() const {
    if (recordRoutes.empty()) return std::nullopt;
    return recordRoutes.front();
}

void CSipMessage::GetTopVia(CSipUri& out) const { out = vias.empty() ? CSipUri() : vias.front(); }

SipSubscriptionState CSipMessage::GetSubscriptionState() const {
    return {hasSubscriptionState, subscriptionState,      subscriptionExpires,       subscriptionExpiresText,
            subscriptionReason,   subscriptionRetryAfter, subscriptionRetryAfterText};
}

void CSipMessage::SetSubscriptionState(const SipSubscriptionState& state) {
    hasSubscriptionState = state.present;
    subscriptionState = state.state;
    subscriptionExpires = state.expires;
    subscriptionExpiresText = state.expiresText;
    subscriptionReason = state.reason;
    subscriptionRetryAfter = state.retryAfter;
    subscriptionRetryAfterText = state.retryAfterText;
}

std::optional<SipDigestChallenge> CSipMessage::GetWwwAuthenticate() const {
    if (!hasWwwAuthenticate) return std::nullopt;
    return wwwAuthenticate;
}

std::optional<SipDigestChallenge> CSipMessage::GetProxyAuthenticate() const {
    if (!hasProxyAuthenticate) return std::nullopt;
    return proxyAuthenticate;
}

void CSipMessage::SetAuthorization(const SipCredentials& credentials) {
    hasAuthorization = true;
    authorization = credentials;
}

void CSipMessage::SetProxyAuthorization(const SipCredentials& credentials) {
    hasProxyAuthorization = true;
    proxyAuthorization = credentials;
}

}  // namespace ringwell
