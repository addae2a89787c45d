#include "ui/window_toolkit.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

#include "ui/dialogs/language_dialog.h"
#include "ui/dialogs/message_window.h"
#include "ui/dialogs/plain_message_box.h"
#include "ui/dialogs/provisioning_controller.h"
#include "ui/dialogs/run_minimized_dialog.h"
#include "ui/dialogs/splash_screen.h"
#include "ui/dialogs/start_boxes.h"
#include "ui/main_window_factory.h"

namespace ringwell {
namespace {

class QtWindowToolkit final : public IWindowToolkit {
  public:
    bool Start() override { return StartWindowToolkit(); }
    void Stop() override {
        splash_.reset();
        StopWindowToolkit();
    }
    [[nodiscard]] bool IsRunning() const override { return QApplication::instance() != nullptr; }

    void ShowSplash() override { splash_ = ShowSplashScreen(); }
    void CloseSplash() override { splash_.reset(); }
    void ChooseLanguage(std::span<const std::filesystem::path> folders, bool asked) override {
        ringwell::ChooseLanguage(folders, asked, splash_.get());
    }
    bool AskYesNo(std::string_view title, std::string_view text) override {
        return ringwell::AskYesNo(title, text, splash_.get());
    }
    void ShowErrorBox(std::string_view title, std::string_view text) override {
        ringwell::ShowErrorBox(title, text, splash_.get());
    }

    std::unique_ptr<IUiView> MakeMainWindow(CUiManager& manager) override {
        return ringwell::MakeMainWindow(manager);
    }
    std::unique_ptr<IMessageList> MakeMessageWindow(CSettingsStore& store, std::string_view skinIni,
                                                    MessageWindowServices services) override {
        return std::make_unique<CMessageWindow>(store, skinIni, std::move(services));
    }
    std::unique_ptr<IProviderDialogs> MakeProviderDialogs(CSettingsStore& store,
                                                          ProviderDialogServices services,
                                                          IUiView* mainWindow) override {
        services.mainWindow = [mainWindow] { return dynamic_cast<QWidget*>(mainWindow); };
        services.showBox = [](QWidget* over, const CVsString& caption, const CVsString& text, BoxIcon icon) {
            RunPlainMessageBox(over, icon == BoxIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                               QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()));
        };
        services.run = [](QDialog& dialog) { return dialog.exec(); };
        return std::make_unique<CProvisioningController>(store, std::move(services));
    }
    bool AskRunMinimized(CSettingsStore& store, bool& remember, IUiView& mainWindow) override {
        CRunMinimizedDialog dialog(remember, dynamic_cast<QWidget*>(&mainWindow));
        const bool yes = dialog.exec() == CRunMinimizedDialog::kYes;
        StoreRunMinimizedAnswer(store, yes, remember);
        return yes;
    }

  private:
    std::unique_ptr<SplashScreen> splash_;
};

}  // namespace

IWindowToolkit& WindowToolkit() {
    static QtWindowToolkit toolkit;
    return toolkit;
}

}  // namespace ringwell
