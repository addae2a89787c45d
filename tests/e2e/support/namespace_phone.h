// The real phone program inside a test's network namespace: a user's folder of its own with the Tessel.ini
// that the test gives, no display, and the namespace's own name server. The test program defines
// RINGWELL_PROGRAM as the program's path.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/net_namespace.h"

namespace ringwell::testing {

// The last line of the start-up's report: the managers run from here on.
inline constexpr const char* kPhoneReady = "Audio/Codec Manager Thread ID: ";
// Closing waits a few seconds at most for the proxy to let go.
inline constexpr auto kPhoneCloseBound = std::chrono::seconds(8);

class NamespacePhone {
  public:
    // Writes the settings, when given, into <home>/ringwell/Tessel.ini and starts the program headless with
    // the further arguments; the environment entries are added to the test's. A phone that is not headless
    // shows its window on the display that the environment names (see PhoneWindow::Environment()).
    NamespacePhone(const NetNamespace& net, const std::filesystem::path& home, const std::string& tesselIni,
                   const std::vector<std::string>& arguments = {}, std::vector<std::string> environment = {},
                   bool headless = true) {
        const auto folder = home / "ringwell";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        if (!tesselIni.empty()) std::ofstream(folder / "Tessel.ini") << tesselIni;
        std::vector<std::string> argv = {RINGWELL_PROGRAM};
        if (headless) argv.emplace_back("-headless");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        environment.push_back("XDG_CONFIG_HOME=" + home.string());
        if (headless) environment.insert(environment.end(), {"DISPLAY=", "WAYLAND_DISPLAY="});
        process_ = std::make_unique<ChildProcess>(net.Exec(argv), environment);
    }

    ChildProcess& Process() { return *process_; }
    bool WaitUntilReady() { return process_->WaitForOutput(kPhoneReady, std::chrono::seconds(30)); }

  private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace ringwell::testing
