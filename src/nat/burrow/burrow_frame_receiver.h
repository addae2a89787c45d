// Turns received tunnel frames into messages: the header, the optional seal, the marker, the sequence
// number that must be new on the connection, and the fields of a type the path may carry. Nothing about
// the connection changes until a frame has passed every check, so junk cannot disturb a good connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/vs_string.h"
#include "nat/messages/burrow_server_message.h"
#include "net/pointer_table.h"

namespace ringwell {

enum class TunnelPath { Tcp, Udp };

struct ReceivedFrame {
    enum class Verdict { Incomplete, Refused, Accepted };
    Verdict verdict = Verdict::Incomplete;
    // Header and body, once the frame is whole.
    std::size_t consumed = 0;
    std::optional<BurrowServerMessage> message;
    std::string_view reason;
};

class BurrowFrameReceiver {
  public:
    // A body longer than a whole frame may be cannot be legal; it is refused before it is waited for.
    static constexpr std::size_t kMaxBodySize = 102400 - 8;

    // A new connection: no sequence number seen, plain frames allowed, no key.
    void Reset();
    void SetReceivingKey(CVsString key) { receivingKey_ = std::move(key); }
    [[nodiscard]] const CVsString& GetReceivingKey() const { return receivingKey_; }
    [[nodiscard]] bool IsEncryptedOnly() const { return encryptedOnly_; }

    // Looks at the frame at the start of the bytes.
    ReceivedFrame Receive(std::span<const std::uint8_t> bytes, TunnelPath path);

    [[nodiscard]] static bool IsCarriedOn(std::uint32_t type, TunnelPath path);

  private:
    CVsPointerTable seen_;
    bool encryptedOnly_ = false;
    CVsString receivingKey_;
};

}  // namespace ringwell
