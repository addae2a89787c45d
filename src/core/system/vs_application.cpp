#include "core/system/vs_application.h"

#include <atomic>
#include <filesystem>

#include "core/diagnostics/error_sink.h"
#include "core/text/text_utilities.h"
#include "core/thread/module_lock.h"

namespace ringwell {
namespace {

std::atomic<CVsApplication*> currentModule{nullptr};

std::string ExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

CVsApplication::CVsApplication() = default;

void CVsApplication::Init(int argc, const char* const* argv, int showCommand) {
    std::vector<std::string> arguments;
    for (int i = 0; argv && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    Init(std::move(arguments), showCommand);
}

void CVsApplication::Init(std::vector<std::string> arguments, int showCommand) {
    showCommand_ = showCommand;
    hosted_ = false;
    modulePath_ = ExecutablePath();
    programName_ = arguments.empty() ? std::string() : arguments.front();
    if (!arguments.empty()) arguments.erase(arguments.begin());
    arguments_ = std::move(arguments);
    const auto name =
        std::filesystem::path(programName_.empty() ? modulePath_ : programName_).filename().string();
    VsSetApplicationName(name);
}

void CVsApplication::SetStartup(std::string_view modulePath) {
    modulePath_ = modulePath;
    hosted_ = true;
}

bool CVsApplication::Execute() {
    if (auto key = GetErrorSinkKey()) VsSetErrorSinkKey(*key);
    VsLoadErrorSinks();
    if (!Initialize(true)) return false;
    return InitLibrary();
}

void CVsApplication::Shutdown() {
    TermLibrary();
    Initialize(false);
}

void CVsApplication::SetTables(std::span<const VsMessageCode> codes, std::span<const VsMessageText> texts) {
    codes_ = codes;
    texts_ = texts;
}

std::optional<std::string> CVsApplication::MessageForCode(std::uint32_t code) const {
    if (code == 0) return std::nullopt;
    const std::optional<std::uint32_t> id = VsFindMessageId(codes_, code);
    // The number of a table's ending pair names no text.
    if (!id || *id == 0) return std::nullopt;
    bool found = false;
    CVsString text = VsLoadResourceString(this, *id, &found);
    if (!found) return std::nullopt;
    return std::move(text.str());
}

std::string CVsApplication::GetModuleString() { return std::string(VsGetModuleString().view()); }

void CVsApplication::SetModuleString(std::string_view text) { VsSetModuleString(text); }

CVsApplication* VsGetInstanceHandle() { return currentModule.load(std::memory_order_acquire); }

CVsApplication* VsSetInstanceHandle(CVsApplication* module) {
    currentModule.store(module, std::memory_order_release);
    VsSetCoreErrorModule(module);
    return module;
}

int VsRunMainArgs(CVsApplication* application, int argc, const char* const* argv, bool skipFirst) {
    if (!application) return -1;
    std::vector<std::string> arguments;
    for (int i = (skipFirst && argc >= 1) ? 1 : 0; argv && i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return application->Main(arguments);
}

int VsModuleMain() {
    CVsApplication* module = VsGetInstanceHandle();
    return module ? module->Main({}) : -1;
}

int VsModuleRunArgs(int argc, const char* const* argv) {
    return VsRunMainArgs(VsGetInstanceHandle(), argc, argv, false);
}

}  // namespace ringwell
