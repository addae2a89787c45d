// The answer to a Digest challenge (RFC 2617): the response value and the credentials that carry it.
#pragma once

#include <string_view>

#include "core/text/vs_string.h"
#include "sip/message/digest_auth.h"

namespace ringwell {

struct DigestInput {
    std::string_view userName{};
    std::string_view password{};
    std::string_view realm{};
    std::string_view nonce{};
    std::string_view method{};
    std::string_view digestUri{};
    std::string_view algorithm{};
    std::string_view qop{};     // empty, "auth" or "auth-int"
    std::string_view cnonce{};  // used only with a qop
    std::string_view nc{};      // eight hexadecimal digits, used only with a qop
    std::string_view body{};    // for "auth-int"
};

// 32 lower-case hexadecimal digits.
[[nodiscard]] CVsString DigestResponse(const DigestInput& input);

// 32 upper-case hexadecimal digits of a fresh random 128-bit id: a client nonce, or the local part of a
// registration's Call-ID.
[[nodiscard]] CVsString RandomHexId();
// A fresh client nonce.
[[nodiscard]] CVsString MakeClientNonce();

// The qop this phone answers with: "auth" when a list offers it, else the offer as it stands.
[[nodiscard]] CVsString ChooseQop(std::string_view offered);

}  // namespace ringwell
