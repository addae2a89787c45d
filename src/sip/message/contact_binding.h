// One name-addr entry of a SIP header (Contact, From, To, Route, Record-Route, Refer-To, Referred-By): an
// optional display name, the address, and the header parameters q, action, expires and tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "sip/message/sip_param_map.h"
#include "sip/message/sip_text_reader.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

enum class ContactAction : std::uint32_t { None = 0, Proxy = 1, Redirect = 2 };

class CContactBinding {
  public:
    // q stands at 0.5 when the entry gave none, and 0.5 is never written.
    static constexpr double kDefaultQ = 0.5;

    CContactBinding() = default;
    explicit CContactBinding(const CSipUri& uri) : uri_(uri) {}

    // Reads one entry at the reader and advances past it and the "," after it. An entry that cannot be read
    // gives nothing, and the reader stays where it was.
    static std::optional<CContactBinding> Read(SipTextReader& in);
    // Every entry of a comma-separated header value; an entry that cannot be read is skipped to the next ",".
    static std::vector<CContactBinding> ReadList(std::string_view value);

    // The entry's text. An entry read from the wire is written as it came, with our tag added when it had
    // none: the peer matches its dialogs on exactly those bytes.
    [[nodiscard]] CVsString Format() const;
    void AppendTo(std::string& out) const;

    void Reset() { *this = CContactBinding(); }
    // Numbers and flags to their defaults; the texts stay.
    void SetDefaults();

    [[nodiscard]] const CVsString& DisplayName() const { return displayName_; }
    void SetDisplayName(std::string_view name) {
        Touch();
        displayName_ = CVsString(name);
    }

    [[nodiscard]] const CSipUri& Uri() const { return uri_; }
    [[nodiscard]] CSipUri GetUri() const { return uri_; }
    void SetUri(const CSipUri& uri) {
        Touch();
        uri_ = uri;
        uriText_.Release();
    }
    // The address as written, for addresses of other schemes, which the phone carries but never dials.
    [[nodiscard]] const CVsString& UriText() const { return uriText_; }
    // Empties the port, so that resolving the address takes the port of the SRV answer.
    void ClearPort() {
        Touch();
        uri_.ClearComponent(SIPURI_PORT);
        uri_.ClearExplicitPort();
    }

    [[nodiscard]] double Q() const { return q_; }
    void SetQ(double q) {
        Touch();
        q_ = q;
    }

    [[nodiscard]] bool HasAction() const { return hasAction_; }
    [[nodiscard]] ContactAction Action() const { return action_; }
    void SetAction(ContactAction action) {
        Touch();
        hasAction_ = action != ContactAction::None;
        action_ = action;
    }

    [[nodiscard]] bool HasExpires() const { return hasExpires_; }
    [[nodiscard]] std::uint32_t Expires() const { return expires_; }
    [[nodiscard]] const CVsString& ExpiresText() const { return expiresText_; }
    void SetExpires(std::uint32_t seconds) {
        Touch();
        hasExpires_ = true;
        expires_ = seconds;
        expiresText_ = CVsString::FromUInt(seconds);
    }
    void ClearExpires() {
        Touch();
        hasExpires_ = false;
        expires_ = 0;
        expiresText_.Release();
    }

    [[nodiscard]] const CVsString& Tag() const { return tag_; }
    // The one change an echoed entry survives: a tag added to one that had none.
    void SetTag(std::string_view tag) { tag_ = CVsString(tag); }

    // Header parameters other than q, action, expires and tag, with their values as they were written.
    [[nodiscard]] const SipParamMap& OtherParameters() const { return otherParameters_; }
    void SetOtherParameter(std::string_view name, std::string_view value) {
        Touch();
        otherParameters_.Set(name, value);
    }

    [[nodiscard]] bool UsesAngleBrackets() const { return angleBrackets_; }
    void SetAngleBrackets(bool on) {
        Touch();
        angleBrackets_ = on;
    }
    [[nodiscard]] bool QuotesDisplayName() const { return quoteDisplayName_; }
    void SetQuoteDisplayName(bool on) {
        Touch();
        quoteDisplayName_ = on;
    }

    // The text the entry was read from; empty for an entry built here or changed since.
    [[nodiscard]] const CVsString& WireText() const { return wire_; }

    // Equal in what the entries say; how they were written does not count.
    friend bool operator==(const CContactBinding& a, const CContactBinding& b);

  private:
    void Touch() { wire_.Release(); }
    void AppendCanonical(std::string& out) const;

    CVsString displayName_;
    CSipUri uri_;
    CVsString uriText_;
    double q_ = kDefaultQ;
    bool hasAction_ = false;
    ContactAction action_ = ContactAction::None;
    bool hasExpires_ = false;
    std::uint32_t expires_ = 0;
    CVsString expiresText_;
    CVsString tag_;
    SipParamMap otherParameters_;
    bool angleBrackets_ = true;
    bool quoteDisplayName_ = false;
    CVsString wire_;
    CVsString wireTag_;
};

}  // namespace ringwell
