// The reads of the settings that the start-up's network code makes, behind an interface so that the code
// can be run against settings and a network of a test's choosing.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

class ISettingsReader {
  public:
    [[nodiscard]] virtual CVsString GetText(std::string_view key, std::string_view defaultValue) const = 0;
    [[nodiscard]] virtual std::uint32_t GetNumber(std::string_view key, std::uint32_t defaultValue) const = 0;

  protected:
    ~ISettingsReader() = default;
};

// The program's settings store, through its free accessors.
class StoreSettingsReader final : public ISettingsReader {
  public:
    [[nodiscard]] CVsString GetText(std::string_view key, std::string_view defaultValue) const override;
    [[nodiscard]] std::uint32_t GetNumber(std::string_view key, std::uint32_t defaultValue) const override;
};

}  // namespace ringwell
