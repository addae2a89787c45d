// Feeds arbitrary datagrams to the STUN message reader. Whatever parses and is valid must write out as
// bytes that read back to the same message, and the written size must be the size the record announces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_check.h"
#include "nat/stun/stun_message.h"

using ringwell::fuzz::Check;

namespace {

constexpr std::string_view kKey = "fuzz-key";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ringwell::StunMessage;
    StunMessage message;
    std::size_t consumed = 0;
    const std::span<const std::uint8_t> input(data, size);
    if (!ringwell::ParseStunMessage(message, input, &consumed, kKey)) {
        Check(message.type == ringwell::kNoStunType);
        return 0;
    }
    Check(consumed == size);
    if (!message.IsValid()) return 0;
    const auto written = ringwell::BuildStunMessage(message, kKey);
    // Padding can push a message that filled its length field past what the field can say.
    if (!written) {
        Check(message.EncodedSize() - ringwell::kStunHeaderSize > 0xFFFF);
        return 0;
    }
    Check(written->size() == message.EncodedSize());
    StunMessage again;
    Check(ringwell::ParseStunMessage(again, *written, nullptr, kKey));
    Check(again.type == message.type && again.transactionId == message.transactionId);
    Check(again.mappedAddress.Equals(message.mappedAddress) &&
          again.changedAddress.Equals(message.changedAddress));
    Check(again.errorCode == message.errorCode && again.unknownAttributes == message.unknownAttributes);
    const auto rewritten = ringwell::BuildStunMessage(again, kKey);
    Check(rewritten.has_value() && rewritten->size() == written->size());
    return 0;
}
