// The window that stands while the phone starts: the phone's mark and "Initializing ...", until the
// managers run.
#pragma once

#include <QWidget>
#include <memory>

namespace ringwell {

class SplashScreen : public QWidget {
  public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 295;

    SplashScreen();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows the splash at once and paints it before returning; the toolkit must be running.
[[nodiscard]] std::unique_ptr<SplashScreen> ShowSplashScreen();

}  // namespace ringwell
