// Feeds arbitrary datagrams to the SIP message and URI parsers. Whatever parses must write out as text that
// parses again and writes the same, and no written line may be broken by a field's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sip/message/sip_message.h"
#include "sip/message/sip_uri.h"

using ringwell::fuzz::Check;

namespace {

void FuzzUri(std::string_view text) {
    ringwell::CSipUri uri;
    const std::size_t read = uri.Parse(text);
    Check(read <= text.size());
    if (uri.IsEmpty()) return;
    const ringwell::CVsString written = uri.Format();
    const ringwell::CSipUri again(written.view());
    Check(!again.IsEmpty());
    Check(again.Format() == written);
}

void FuzzMessage(std::string_view datagram) {
    const auto message = ringwell::CSipMessage::Parse(datagram);
    if (!message) return;
    for (const bool compact : {false, true}) {
        ringwell::CSipMessage copy = *message;
        copy.useCompactHeaders = compact;
        const std::string text = copy.SerializeMessage();
        const std::size_t headerEnd = text.find("\r\n\r\n");
        Check(headerEnd != std::string::npos);
        // Every line of the header section ends in CR LF, and holds no NUL: no field can start a header of
        // its own.
        for (std::size_t i = 0; i < headerEnd; ++i) {
            Check(text[i] != '\0');
            if (text[i] == '\r') Check(text[i + 1] == '\n');
            if (text[i] == '\n') Check(i > 0 && text[i - 1] == '\r');
        }
        auto reparsed = ringwell::CSipMessage::Parse(text);
        Check(reparsed.has_value());
        reparsed->useCompactHeaders = compact;
        Check(reparsed->SerializeMessage() == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FuzzUri(input);
    FuzzMessage(input);
    return 0;
}
