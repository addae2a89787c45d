#include "app/window_module.h"

#include <string>

#include "core/diagnostics/vs_trace.h"
#include "platform/loadable_module.h"

namespace ringwell {

IWindowToolkit* LoadWindowToolkit() {
    static IWindowToolkit* const toolkit = [] {
        const platform::ModuleEntry entry = platform::LoadModuleEntry(kWindowModuleFile, kWindowModuleEntry);
        if (entry.address == nullptr) {
            VsTrace("The window module cannot be loaded: " + entry.error);
            return static_cast<IWindowToolkit*>(nullptr);
        }
        using Entry = IWindowToolkit* (*)();
        return reinterpret_cast<Entry>(entry.address)();
    }();
    return toolkit;
}

}  // namespace ringwell
