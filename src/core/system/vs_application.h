// The base of the application object and of each library's module object: the start, run and shutdown
// sequence, the program's arguments, and the tables that turn the module's result codes and text numbers
// into texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics/error_module.h"
#include "core/text/text_source.h"
#include "core/thread/message_tables.h"

namespace ringwell {

class CVsApplication : public IVsErrorModule, public IVsTextSource {
  public:
    static constexpr int kShowNormal = 5;

    CVsApplication();
    CVsApplication(const CVsApplication&) = delete;
    CVsApplication& operator=(const CVsApplication&) = delete;
    ~CVsApplication() override = default;

    // A program: the argument vector exactly as the system gave it (the program's name first, which Run
    // leaves out), never joined and split again. The module path is the running executable.
    void Init(int argc, const char* const* argv, int showCommand = kShowNormal);
    void Init(std::vector<std::string> arguments, int showCommand = kShowNormal);
    // A library's module object started by the application, with the application's module path.
    void SetStartup(std::string_view modulePath);

    // Points the error sinks at this object's key, loads them, then Initialize(true) and InitLibrary.
    // The caller runs Shutdown whatever the result.
    bool Execute();
    // OnMain with the arguments after the program's name.
    int Run() { return OnMain(arguments_); }
    // OnMain with the arguments given, as they are.
    int Main(std::span<const std::string> arguments) { return OnMain(arguments); }
    // TermLibrary, then Initialize(false).
    void Shutdown();

    // The module's tables: result codes to text numbers, and text numbers to texts; the first match wins.
    // The core library's module object gets VsGetMessageCodeTable and VsGetMessageTextTable. The tables
    // are constant data that outlive the object.
    void SetTables(std::span<const VsMessageCode> codes, std::span<const VsMessageText> texts);
    // The text of the code's number: the module's own explanation of a result code.
    [[nodiscard]] std::optional<std::string> MessageForCode(std::uint32_t code) const override;
    // A module carries no texts of its own beside its table, which VsLoadResourceString reads.
    [[nodiscard]] std::optional<CVsString> LoadResourceText(std::uint32_t) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::span<const VsMessageText> GetTextTable() const override { return texts_; }

    [[nodiscard]] const std::string& GetModulePath() const { return modulePath_; }
    [[nodiscard]] const std::string& GetProgramName() const { return programName_; }
    [[nodiscard]] const std::vector<std::string>& GetArguments() const { return arguments_; }
    [[nodiscard]] int GetShowCommand() const { return showCommand_; }
    [[nodiscard]] bool IsHosted() const { return hosted_; }
    [[nodiscard]] bool IsProgram() const { return !hosted_; }

    // One text kept for the whole process, whichever module sets it.
    static std::string GetModuleString();
    static void SetModuleString(std::string_view text);

    void NotifyThreadAttach() { OnThreadAttach(); }
    void NotifyThreadDetach() { OnThreadDetach(); }

  protected:
    // The application's main work; the base has none.
    virtual int OnMain(std::span<const std::string> /*arguments*/) { return 0; }
    virtual bool InitLibrary() { return true; }
    virtual void TermLibrary() {}
    virtual void OnThreadAttach() {}
    virtual void OnThreadDetach() {}
    // The registry key that names the error sink; the base keeps the default.
    [[nodiscard]] virtual std::optional<std::string> GetErrorSinkKey() const { return std::nullopt; }
    // Called with true at start and false at shutdown.
    virtual bool Initialize(bool /*start*/) { return true; }

  private:
    std::string modulePath_;
    std::string programName_;
    std::vector<std::string> arguments_;
    int showCommand_ = kShowNormal;
    bool hosted_ = false;
    std::span<const VsMessageCode> codes_;
    std::span<const VsMessageText> texts_;
};

// The core library's current module object; null before start-up and after shutdown. Setting it also
// makes it the module whose tables explain the core library's errors.
[[nodiscard]] CVsApplication* VsGetInstanceHandle();
CVsApplication* VsSetInstanceHandle(CVsApplication* module);

// Runs an application over an argument vector: Main with it, less its first entry when asked. -1 without
// an application.
int VsRunMainArgs(CVsApplication* application, int argc, const char* const* argv, bool skipFirst);
// The same for the current module object; -1 when there is none.
int VsModuleMain();
int VsModuleRunArgs(int argc, const char* const* argv);

}  // namespace ringwell
