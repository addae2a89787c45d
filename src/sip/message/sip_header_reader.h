// Reads the header section of a SIP datagram one logical line at a time: folding undone, blanks outside
// quoted strings reduced to one space, and a malformed line skipped without losing those after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sip/message/sip_text_reader.h"

namespace ringwell {

struct SipHeaderLine {
    std::string_view name;
    std::string value;  // quoted strings kept as they came, escapes and all
};

class SipHeaderReader {
  public:
    explicit SipHeaderReader(SipTextReader& in) : in_(in) {}

    // The next well-formed header line; nothing once the blank line (which is consumed) or the end is
    // reached.
    std::optional<SipHeaderLine> Next();

    // Lines that were no header line and were passed over.
    [[nodiscard]] std::size_t SkippedLines() const { return skipped_; }

  private:
    SipTextReader& in_;
    std::size_t skipped_ = 0;
};

// Steps over one line ending: CR LF, LF CR, a lone CR or a lone LF.
bool SkipLineEnd(SipTextReader& in);
constexpr bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace ringwell
