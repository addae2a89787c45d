// Reading settings through an interface, so that code which only reads them can be run against the
// settings store or against a table in a test.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

class ISettingsReader {
  public:
    virtual ~ISettingsReader() = default;
    // "section:key" names; the default when the setting is absent.
    [[nodiscard]] virtual CVsString GetSetting(std::string_view key, std::string_view defaultValue) const = 0;
    [[nodiscard]] virtual std::int32_t GetSettingInt(std::string_view key,
                                                     std::int32_t defaultValue) const = 0;
};

// The program's settings store.
class StoreSettingsReader final : public ISettingsReader {
  public:
    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override;
    // The store keeps 32-bit words; -1 is all ones there.
    [[nodiscard]] std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override;
};

}  // namespace ringwell
