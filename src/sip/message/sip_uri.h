// A "sip:" address: parsed into decoded parts, written back in one canonical escaped form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"
#include "sip/message/sip_escape.h"
#include "sip/message/sip_param_map.h"
#include "sip/message/sip_text_reader.h"

namespace ringwell {

// How much of a URI a reader takes. Inside angle brackets, and as a Request-URI, a URI carries its own
// parameters and headers; written bare in a header, every ";" after the host starts a header parameter.
enum class SipUriForm { Full, AddrSpecOnly };

class CSipUri {
  public:
    static constexpr std::string_view kDefaultPort = "5060";
    static constexpr std::string_view kTtl = "ttl";
    static constexpr std::string_view kDefaultTtl = "1";

    CSipUri() { ApplyDefaults(); }
    // Parses the text; a text that is no SIP URI gives an empty URI.
    explicit CSipUri(std::string_view text) { Parse(text); }

    // Reads a URI at the reader's position and advances past it. On refusal the reader stays where it was.
    static std::optional<CSipUri> Read(SipTextReader& in, SipUriForm form = SipUriForm::Full);

    // Replaces this URI by the one at the start of the text; the result is the number of bytes read, 0 when
    // the text holds no URI (this URI is then empty).
    std::size_t Parse(std::string_view text);

    // The canonical text; empty for an empty URI.
    [[nodiscard]] CVsString Format() const;
    void AppendTo(std::string& out) const;

    // A URI is empty exactly when it has no host.
    [[nodiscard]] bool IsEmpty() const { return host_.IsEmpty(); }

    void Clear() {
        ClearComponents();
        ApplyDefaults();
    }
    // Empties the four parts and both maps; the explicit-port flag stays.
    void ClearComponents();
    // An empty port becomes "5060"; "ttl" without a value becomes "1". A ttl of 1 is never stored: the
    // parameter lookups give it for every URI that names no other.
    void ApplyDefaults();

    [[nodiscard]] bool HasExplicitPort() const { return explicitPort_; }
    void SetExplicitPort() { explicitPort_ = true; }
    void ClearExplicitPort() { explicitPort_ = false; }

    [[nodiscard]] const CVsString& User() const { return user_; }
    [[nodiscard]] const CVsString& Password() const { return password_; }
    [[nodiscard]] const CVsString& Host() const { return host_; }
    [[nodiscard]] const CVsString& Port() const { return port_; }
    [[nodiscard]] const SipParamMap& Parameters() const { return parameters_; }
    [[nodiscard]] const SipParamMap& Headers() const { return headers_; }

    [[nodiscard]] CVsString GetComponent(std::int32_t component) const;
    void SetComponent(std::int32_t component, std::string_view value);
    void ClearComponent(std::int32_t component) { SetComponent(component, {}); }

    [[nodiscard]] CVsString GetParameter(std::string_view name) const;
    [[nodiscard]] bool HasParameter(std::string_view name, bool allowEmpty = false) const;
    // An empty name does nothing; an empty value removes the parameter unless it is to be kept empty.
    void SetParameter(std::string_view name, std::string_view value, bool keepEmpty = false);
    void RemoveParameter(std::string_view name) { parameters_.Remove(name); }
    void ClearParameters() { parameters_.Clear(); }

    [[nodiscard]] CVsString GetHeader(std::string_view name) const;
    void SetHeader(std::string_view name, std::string_view value) {
        if (!name.empty()) headers_.Set(name, value);
    }
    void RemoveHeader(std::string_view name) { headers_.Remove(name); }
    void ClearHeaders() { headers_.Clear(); }

    friend bool operator==(const CSipUri&, const CSipUri&) = default;

  private:
    void AppendParameters(std::string& out) const;
    void AppendHeaders(std::string& out) const;

    CVsString user_;
    CVsString password_;
    CVsString host_;
    CVsString port_;
    bool explicitPort_ = false;
    SipParamMap parameters_;
    SipParamMap headers_;
};

}  // namespace ringwell
