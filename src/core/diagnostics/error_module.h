// What an error report needs to know of the module that raised it: the texts of its own result codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ringwell {

// Implemented by the application object and the libraries' module objects.
class IVsErrorModule {
  public:
    // The message for a result code from the module's own tables; nothing when it has none.
    [[nodiscard]] virtual std::optional<std::string> MessageForCode(std::uint32_t code) const = 0;

  protected:
    ~IVsErrorModule() = default;
};

// The core library's module, asked when the raising module has no message for a code. Set during
// start-up, before other threads run, and cleared at shutdown.
void VsSetCoreErrorModule(const IVsErrorModule* module);
[[nodiscard]] const IVsErrorModule* VsGetCoreErrorModule();

// The application's name, copied into every record raised; empty for none.
void VsSetApplicationName(std::string_view name);
[[nodiscard]] std::string VsGetApplicationName();

}  // namespace ringwell
