// Where a module's texts come from when they are looked up by id: the texts it carries, then its table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

// One entry of a module's text table: a text number and its text, in which "%s" is filled by the caller.
// A table may end with an entry whose id is 0.
struct VsMessageText {
    std::uint32_t id = 0;
    std::string_view text;
};

// What a module (the application or a library module) offers to text lookup by id.
class IVsTextSource {
  public:
    virtual ~IVsTextSource() = default;
    // The module's own text for an id, or nothing when it carries none.
    [[nodiscard]] virtual std::optional<CVsString> LoadResourceText(std::uint32_t id) const = 0;
    // The module's text table, tried when the module carries no text (or an empty one) for an id.
    [[nodiscard]] virtual std::span<const VsMessageText> GetTextTable() const = 0;
};

}  // namespace ringwell
