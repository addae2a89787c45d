// Raising errors: each thread keeps its own chain of records, which the dispatcher clears after every unit
// of work. Every record reaches the error sink; without a sink it is written to standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/diagnostics/error_record.h"

namespace ringwell {

class IVsErrorModule;

// The calling thread's context, or null before its first error.
[[nodiscard]] CVsErrorContext* VsGetErrorContext();
// The calling thread's context, made when missing; its ids are those of the calling thread.
CVsErrorContext& VsGetOrCreateErrorContext();

// Tells the sink, then empties the calling thread's chain. Nothing when the thread has no context.
void VsClearErrors();
// Clears the chain and drops the context, as a thread does when it ends.
void VsFreeThreadErrorContext();
// Hands the thread's context to the caller, leaving the thread without one; and gives a thread one,
// after clearing and dropping its own. Together they move a chain from one thread to another.
[[nodiscard]] std::unique_ptr<CVsErrorContext> VsDetachErrorContext();
void VsAttachErrorContext(std::unique_ptr<CVsErrorContext> context);

// The code and level of the newest record: 0 and 1 when the thread has none.
[[nodiscard]] std::uint32_t VsGetLastErrorCode();
[[nodiscard]] std::uint32_t VsGetLastErrorLevel();

struct VsErrorDetails {
    const IVsErrorModule* module = nullptr;  // whose tables explain the code; the core module is asked next
    std::optional<std::string_view> extraText;
    std::uint32_t extraValue = 0;
};

// Adds a record to the calling thread's chain, first clearing the chain when `newChain` is set. A code of
// kVsSameCode and a level of kVsSameLevel stand for those of the newest record, so a follow-up report adds
// its text to an error already raised. The message is looked up for the code: the module's tables, then
// the core module's, then, for a system error, the system's own text.
void VsRaiseError(bool newChain, std::uint32_t code, std::string_view text, std::uint32_t level,
                  const VsErrorDetails& details = {});

// The name callers of the network and application layers know it by.
inline void VsReportError(bool newChain, std::uint32_t code, std::string_view text, std::uint32_t level,
                          const VsErrorDetails& details = {}) {
    VsRaiseError(newChain, code, text, level, details);
}

}  // namespace ringwell
