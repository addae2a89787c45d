// The module objects of the libraries that the application starts before its main and stops after it:
// the core library, the sockets module and the voice codec library.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "core/system/vs_application.h"

namespace ringwell {

class LibraryModule final : public CVsApplication {
  public:
    LibraryModule(std::function<bool(LibraryModule&)> start, std::function<void(LibraryModule&)> stop)
        : start_(std::move(start)), stop_(std::move(stop)) {}

  protected:
    bool InitLibrary() override { return !start_ || start_(*this); }
    void TermLibrary() override {
        if (stop_) stop_(*this);
    }

  private:
    std::function<bool(LibraryModule&)> start_;
    std::function<void(LibraryModule&)> stop_;
};

class LibraryModules {
  public:
    static constexpr std::size_t kCount = 3;

    // Starts the modules in order, each with the application's module path; a module that fails to start
    // stops the visit, and the ones after it are not started. Always true: the application goes on.
    bool Start(std::string_view modulePath);
    // Stops the modules that were started, in reverse order.
    void Stop();

    [[nodiscard]] bool IsStarted(std::size_t index) const { return modules_[index] != nullptr; }

  private:
    std::array<std::unique_ptr<LibraryModule>, kCount> modules_;
};

}  // namespace ringwell
