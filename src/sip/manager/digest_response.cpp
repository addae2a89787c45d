#include "sip/manager/digest_response.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/system/vs_random.h"
#include "core/text/ascii.h"
#include "net/md5_digest.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

constexpr std::string_view kEmptyBodyHash = "d41d8cd98f00b204e9800998ecf8427e";

CVsString Md5Hex(std::string_view text) {
    CVsDigest128 md5;
    md5.Update(text.data(), text.size());
    md5.Final();
    return md5.ToHex();
}

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (auto part : parts) {
        if (!first) out += ':';
        first = false;
        out += part;
    }
    return out;
}

}  // namespace

CVsString DigestResponse(const DigestInput& in) {
    CVsString ha1 = Md5Hex(Join({in.userName, in.realm, in.password}));
    if (EqualsNoCase(in.algorithm, "md5-sess")) {
        // The session key hashes the raw bytes of the first digest, not its hexadecimal text.
        std::string raw;
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(ha1.GetLength()); i += 2) {
            const auto hex = [](char c) { return IsDigitAscii(c) ? c - '0' : ToLowerAscii(c) - 'a' + 10; };
            raw += static_cast<char>(hex(ha1.view()[i]) * 16 + hex(ha1.view()[i + 1]));
        }
        ha1 = Md5Hex(raw + ":" + std::string(in.nonce) + ":" + std::string(in.cnonce));
    }
    std::string a2 = Join({in.method, in.digestUri});
    if (EqualsNoCase(in.qop, "auth-int")) {
        a2 += ':';
        a2 += in.body.empty() ? std::string(kEmptyBodyHash) : std::string(Md5Hex(in.body).view());
    }
    const CVsString ha2 = Md5Hex(a2);
    if (in.qop.empty()) return Md5Hex(Join({ha1.view(), in.nonce, ha2.view()}));
    return Md5Hex(Join({ha1.view(), in.nonce, in.nc, in.cnonce, in.qop, ha2.view()}));
}

CVsString RandomHexId() {
    VsId128 id{};
    VsGenerateId128(id);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : id) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return CVsString(out);
}

CVsString ChooseQop(std::string_view offered) {
    if (offered.find(',') == std::string_view::npos) return CVsString(offered);
    const std::string list = "," + sip_text::Lower(sip_text::RemoveBlanks(offered)) + ",";
    if (list.find(",auth,") != std::string::npos) return CVsString("auth");
    return CVsString(offered);
}

CVsString MakeClientNonce() { return RandomHexId(); }

}  // namespace ringwell
