// The window toolkit as the rest of the phone sees it: the windows of the start, the main window and the
// windows that belong to it. It lives in a module of its own, which a headless phone never loads, so that
// nothing of the toolkit is mapped into a phone without a window; this header names none of its types.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "components/picture.h"
#include "ui/ui_view.h"

namespace ringwell {

class CSettingsStore;
class CUiManager;
struct MessageWindowServices;
struct ProviderDialogServices;

// The provider's message window, as the UI manager feeds it.
class IMessageList {
  public:
    virtual ~IMessageList() = default;
    // A message list from the provider.
    virtual void ReadList(std::string_view listText, bool toFront) = 0;
};

// The provider's account dialogs, as the UI manager hands them the HTTP manager's replies.
class IProviderDialogs {
  public:
    virtual ~IProviderDialogs() = default;
    virtual void ShowCustomLoginDialog() = 0;
    virtual void ShowProvisioningDialog() = 0;
    virtual void OnCustomLoginFailed(std::uint32_t server) = 0;
    virtual void OnWebFormReply(std::optional<std::string_view> text) = 0;
    virtual void OnProvisioningReply(std::optional<std::string_view> text) = 0;
    virtual void OnSecurityImage(std::optional<Picture> picture) = 0;
    // NAT discovery ended.
    virtual void DownloadAccountInfo(std::uint32_t natType) = 0;
};

class IWindowToolkit {
  public:
    virtual ~IWindowToolkit() = default;

    // Starts the toolkit when it is not running yet; false when no display can be opened.
    virtual bool Start() = 0;
    // Ends the toolkit once every window is gone, before the program's exit: left to the exit, it would end
    // after parts of itself.
    virtual void Stop() = 0;
    [[nodiscard]] virtual bool IsRunning() const = 0;

    // --- The windows of the start, before the main window's; the toolkit must be running. ---

    // The splash stands from now until the main window does; the boxes and the language question step
    // around it.
    virtual void ShowSplash() = 0;
    virtual void CloseSplash() = 0;
    // Asks for the language when none was chosen yet or when `asked`, from the language files of the
    // folders (the user's first, then the program's).
    virtual void ChooseLanguage(std::span<const std::filesystem::path> folders, bool asked) = 0;
    // True for Yes.
    [[nodiscard]] virtual bool AskYesNo(std::string_view title, std::string_view text) = 0;
    virtual void ShowErrorBox(std::string_view title, std::string_view text) = 0;

    // --- The UI manager's windows; on the UI thread. ---

    // The skinned main window; starts the toolkit when it is not running yet and, unless the manager's host
    // drives the toolkit itself, has the toolkit's loop run the UI thread's queue from the next work item
    // on. Null when no display can be opened.
    [[nodiscard]] virtual std::unique_ptr<IUiView> MakeMainWindow(CUiManager& manager) = 0;
    [[nodiscard]] virtual std::unique_ptr<IMessageList> MakeMessageWindow(CSettingsStore& store,
                                                                          std::string_view skinIni,
                                                                          MessageWindowServices services) = 0;
    // The services' window, boxes and dialog runs are the toolkit's own: the toolkit fills them in.
    [[nodiscard]] virtual std::unique_ptr<IProviderDialogs> MakeProviderDialogs(
        CSettingsStore& store, ProviderDialogServices services, IUiView* mainWindow) = 0;
    // The question asked once after a successful login, over the main window; the answer is stored. True
    // for yes.
    [[nodiscard]] virtual bool AskRunMinimized(CSettingsStore& store, bool& remember,
                                               IUiView& mainWindow) = 0;
};

// The toolkit of the window module, which the module's entry hands out; programs that link the windows
// themselves, such as their tests, take it from here.
[[nodiscard]] IWindowToolkit& WindowToolkit();

// The window module's file and the name of its entry, an extern "C" function without arguments that
// answers the module's IWindowToolkit.
inline constexpr std::string_view kWindowModuleFile = "ringwell-window.so";
inline constexpr const char* kWindowModuleEntry = "RingwellWindowToolkit";

}  // namespace ringwell
