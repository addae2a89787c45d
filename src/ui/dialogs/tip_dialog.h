// What the phone's tips share: a box under the tip that asks not to show it again, and OK; Escape and the
// close box cancel.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QString>

class QVBoxLayout;

namespace ringwell {

class CTipDialog : public QDialog {
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    [[nodiscard]] QCheckBox* DontShowBox() const { return dontShow_; }
    [[nodiscard]] QPushButton* OkButton() const { return ok_; }
    // Escape and the close box.
    void reject() override { done(kCancel); }

  protected:
    explicit CTipDialog(QWidget* parent) : QDialog(parent) {}
    // Adds the do-not-show box and OK as the last rows of the tip; OK then runs Ok.
    void AddClosingRows(QVBoxLayout& rows, const QString& dontShowText, const QString& okText);
    // Stores what the tip's boxes say, and ends it with kOk.
    virtual void Ok() = 0;

  private:
    QCheckBox* dontShow_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace ringwell
