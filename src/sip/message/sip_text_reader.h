// The one bounds-checked cursor through which received SIP text is read: every look past the end sees NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/text/ascii.h"

namespace ringwell {

class SipTextReader {
  public:
    explicit SipTextReader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }
    [[nodiscard]] char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    [[nodiscard]] std::size_t Position() const { return pos_; }
    [[nodiscard]] std::string_view Rest() const { return text_.substr(pos_); }
    [[nodiscard]] std::string_view Text() const { return text_; }
    [[nodiscard]] std::string_view Between(std::size_t from, std::size_t to) const {
        return text_.substr(from, to - from);
    }
    void Seek(std::size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }

    void Skip(std::size_t count = 1) { Seek(pos_ + count); }
    bool SkipIf(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    [[nodiscard]] bool StartsWith(std::string_view prefix) const { return Rest().starts_with(prefix); }
    [[nodiscard]] bool StartsWithNoCase(std::string_view prefix) const {
        const auto rest = Rest();
        return rest.size() >= prefix.size() && EqualsNoCase(rest.substr(0, prefix.size()), prefix);
    }

    template <typename Pred>
    std::string_view TakeWhile(Pred pred) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && pred(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    template <typename Pred>
    void SkipWhile(Pred pred) {
        while (pos_ < text_.size() && pred(text_[pos_])) ++pos_;
    }
    // Spaces and tabs; header values reach the value parsers with folding already undone.
    void SkipBlanks() {
        SkipWhile([](char c) { return c == ' ' || c == '\t'; });
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// An unsigned decimal number of digits only (no sign, no base prefix, no spaces), or nothing when the text
// is empty, holds anything else or overflows 32 bits.
std::optional<std::uint32_t> ParseDecimalU32(std::string_view digits);

}  // namespace ringwell
