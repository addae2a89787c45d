#include "sip/manager/sip_line.h"

#include <string>

#include "core/system/vs_random.h"

namespace ringwell {

CSipLine::CSipLine(LineId lineId, std::uint32_t accountNumber, std::string_view localAddress,
                   std::size_t codecCount, std::uint64_t now)
    : CSipLine(lineId, accountNumber, MakeCallId(localAddress), codecCount, now) {}

CSipLine::CSipLine(LineId lineId, std::uint32_t accountNumber, CVsString id, std::size_t codecCount,
                   std::uint64_t now)
    : line(lineId),
      account(accountNumber),
      callId(std::move(id)),
      offered(codecCount, 0),
      frames(codecCount, 0),
      createdAt(now) {}

CVsString CSipLine::MakeCallId(std::string_view localAddress) {
    VsId128 id{};
    VsGenerateId128(id);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[id[i] >> 4];
        out += kHex[id[i] & 0x0F];
    }
    out += '@';
    out += localAddress;
    return CVsString(out);
}

}  // namespace ringwell
