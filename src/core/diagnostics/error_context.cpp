#include "core/diagnostics/error_context.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/diagnostics/error_module.h"
#include "core/diagnostics/error_sink.h"
#include "core/diagnostics/vs_trace.h"
#include "core/text/text_utilities.h"

namespace ringwell {
namespace {

thread_local std::unique_ptr<CVsErrorContext> threadContext;

std::optional<std::string> LookUpMessage(std::uint32_t code, const IVsErrorModule* module) {
    if (module) {
        if (auto message = module->MessageForCode(code)) return message;
    }
    if (const IVsErrorModule* core = VsGetCoreErrorModule(); core && core != module) {
        if (auto message = core->MessageForCode(code)) return message;
    }
    if (VsIsSystemErrorCode(code)) {
        const CVsString text = VsGetSystemErrorText(static_cast<int>(code & 0xFFFFU));
        if (!text.IsEmpty()) return text.str();
    }
    return std::nullopt;
}

// Without a sink the error still reaches whoever watches the process.
void WriteToStandardError(const VsErrorRecord& record) {
    char head[64];
    std::snprintf(head, sizeof head, "error 0x%08X level %u: ", record.code, record.level);
    std::string line = head;
    line += record.text.value_or("");
    if (record.message) line += " (" + *record.message + ")";
    if (record.extraText) line += " " + *record.extraText;
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

CVsErrorContext* VsGetErrorContext() { return threadContext.get(); }

CVsErrorContext& VsGetOrCreateErrorContext() {
    if (!threadContext) threadContext = std::make_unique<CVsErrorContext>();
    threadContext->RefreshIds();
    return *threadContext;
}

void VsClearErrors() {
    if (!threadContext) return;
    VsNotifyErrorsCleared(*threadContext);
    threadContext->Clear();
}

void VsFreeThreadErrorContext() {
    VsClearErrors();
    threadContext.reset();
}

std::unique_ptr<CVsErrorContext> VsDetachErrorContext() {
    VsGetOrCreateErrorContext();
    return std::move(threadContext);
}

void VsAttachErrorContext(std::unique_ptr<CVsErrorContext> context) {
    VsFreeThreadErrorContext();
    threadContext = std::move(context);
    if (threadContext) threadContext->RefreshIds();
}

std::uint32_t VsGetLastErrorCode() { return threadContext ? threadContext->GetLastCode() : 0; }

std::uint32_t VsGetLastErrorLevel() { return threadContext ? threadContext->GetLastLevel() : 1; }

void VsRaiseError(bool newChain, std::uint32_t code, std::string_view text, std::uint32_t level,
                  const VsErrorDetails& details) {
    if (newChain) VsClearErrors();
    CVsErrorContext& context = VsGetOrCreateErrorContext();
    if (code == kVsSameCode) code = context.GetLastCode();
    if (level == kVsSameLevel) level = context.GetLastLevel();

    VsErrorRecord record;
    record.code = code;
    record.text = std::string(text);
    record.level = level;
    record.message = LookUpMessage(code, details.module);
    if (auto name = VsGetApplicationName(); !name.empty()) record.application = std::move(name);
    if (details.extraText) record.extraText = std::string(*details.extraText);
    record.extraValue = details.extraValue;
    record.threadId = VsCurrentThreadId();
    record.processId = VsCurrentProcessId();
    record.sequence = context.sequence();
    record.time = VsLocalTime::Now();

    if (VsHasErrorSink()) {
        VsNotifyError(record);
    } else if (!VsIsQuiet()) {
        WriteToStandardError(record);
    }
    context.Append(std::move(record));
}

}  // namespace ringwell
