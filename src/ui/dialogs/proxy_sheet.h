// The proxy settings sheet: four pages, one for each proxy's account, each stored by its own Apply or all
// changed ones by OK.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "ui/dialogs/proxy_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ringwell {

class ProxyPageWidget : public QWidget {
  public:
    ProxyPageWidget(std::size_t page, std::function<void()> applied, QWidget* parent);

    // Checks the page and stores what the user changed; false, saying what is missing, when it cannot.
    // With `notify` clear the caller applies the account change itself, once for all pages.
    bool Apply(bool notify = true);
    // The user changed something that is not stored yet.
    [[nodiscard]] bool IsChanged() const;
    [[nodiscard]] ProxyPageValues Edited() const;
    [[nodiscard]] QLineEdit* Field(ProxyField field) const { return edits_[static_cast<std::size_t>(field)]; }
    [[nodiscard]] QCheckBox* EnabledBox() const { return enabled_; }
    [[nodiscard]] QCheckBox* BurrowBox() const { return burrow_; }
    [[nodiscard]] QPushButton* ApplyButton() const { return apply_; }
    [[nodiscard]] QLabel* Problem() const { return problem_; }

  private:
    void Fill();
    void OnChanged();

    std::size_t page_;
    std::function<void()> applied_;
    ProxyPageValues loaded_;
    std::array<QLineEdit*, kProxyFieldCount> edits_{};
    QCheckBox* enabled_ = nullptr;
    QCheckBox* burrow_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* problem_ = nullptr;
};

class ProxySheet : public QDialog {
  public:
    // `applied` runs after a page was stored: the phone applies the account change.
    ProxySheet(std::function<void()> applied, QWidget* parent);

    // OK: stores every page the user changed, then closes. A page that cannot be stored is brought to the
    // front with what it lacks, and the sheet stays open; pages stored before it stay stored.
    void AcceptChanged();

    [[nodiscard]] ProxyPageWidget* Page(std::size_t index) const { return pages_[index]; }
    [[nodiscard]] QTabWidget* Tabs() const { return tabs_; }

  private:
    std::function<void()> applied_;
    QTabWidget* tabs_ = nullptr;
    std::array<ProxyPageWidget*, kProxyPageCount> pages_{};
};

}  // namespace ringwell
