#include "e2e/support/phone_window.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "resources/embedded_ini.h"

namespace ringwell::testing {
namespace {

constexpr auto kCommandBound = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(100);
// Large enough for the window at twice its size and a dialog beside it.
constexpr const char* kScreenSize = "1280x1100x24";

// The first line of the output that is a number alone: the display the server took.
std::optional<std::string> DisplayNumber(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() &&
            std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
            return line;
    }
    return std::nullopt;
}

// The title as an anchored pattern of xdotool's search, its special characters taken literally.
std::string ExactPattern(std::string_view title) {
    std::string pattern = "^";
    for (const char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

int ShellValue(const std::string& output, const std::string& name) {
    const std::string key = name + "=";
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) == 0) return std::atoi(line.c_str() + key.size());
    }
    return 0;
}

}  // namespace

std::filesystem::path ScreenshotFolder(const std::filesystem::path& fallback) {
    const char* named = std::getenv("RINGWELL_SCREENSHOTS");
    std::filesystem::path folder = named != nullptr && *named != '\0' ? named : fallback;
    std::filesystem::create_directories(folder);
    return folder;
}

PhoneWindow::PhoneWindow(int scale, std::string_view skinIni) : scale_(std::max(1, scale)) {
    skin_.Load(skinIni.empty() ? resources::FindEmbeddedIni("skin.ini").value_or(std::string_view())
                               : skinIni);
}

PhoneWindow::~PhoneWindow() {
    if (server_) server_->Stop(SIGTERM);
}

bool PhoneWindow::Start() {
    // The server picks a free display itself and writes its number on its standard output.
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", kScreenSize, "-nolisten", "tcp", "-noreset"});
    if (!server_->Started()) {
        failure_ = "Xvfb did not start (is the package xvfb installed?)";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kServerStartBound;
    std::optional<std::string> number;
    while (!(number = DisplayNumber(server_->Output()))) {
        if (std::chrono::steady_clock::now() > deadline || !server_->Running()) {
            server_->Drain();
            failure_ = "Xvfb took no display: " + server_->Output();
            return false;
        }
        server_->WaitForOutput("\n", kPollStep, server_->Output().size());
    }
    display_ = ":" + *number;
    return true;
}

std::vector<std::string> PhoneWindow::Environment() const {
    return {"DISPLAY=" + display_,           "WAYLAND_DISPLAY=",
            "QT_QPA_PLATFORM=xcb",           "QT_SCALE_FACTOR=" + std::to_string(scale_),
            "QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_QPA_PLATFORMTHEME="};
}

CommandResult PhoneWindow::Run(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display_});
    return RunCommand(argv, kCommandBound);
}

std::optional<ScreenWindow> PhoneWindow::FindWindow(std::string_view title) const {
    const CommandResult found = Run({"xdotool", "search", "--onlyvisible", "--name", ExactPattern(title)});
    if (found.code != 0) return std::nullopt;
    std::istringstream ids(found.output);
    std::string id;
    if (!(ids >> id)) return std::nullopt;
    return Geometry(id);
}

std::optional<ScreenWindow> PhoneWindow::Geometry(const std::string& id) const {
    const CommandResult geometry = Run({"xdotool", "getwindowgeometry", "--shell", id});
    if (geometry.code != 0) return std::nullopt;
    ScreenWindow window{id, ShellValue(geometry.output, "X"), ShellValue(geometry.output, "Y"),
                        ShellValue(geometry.output, "WIDTH"), ShellValue(geometry.output, "HEIGHT")};
    if (window.width <= 0 || window.height <= 0) return std::nullopt;
    return window;
}

std::vector<ScreenWindow> PhoneWindow::WindowsOfClass(std::string_view name) const {
    const CommandResult found =
        Run({"xdotool", "search", "--onlyvisible", "--classname", ExactPattern(name)});
    std::vector<ScreenWindow> windows;
    std::istringstream ids(found.output);
    for (std::string id; ids >> id;) {
        if (auto window = Geometry(id)) windows.push_back(*window);
    }
    return windows;
}

std::optional<ScreenWindow> PhoneWindow::WaitForWindow(std::string_view title,
                                                       std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (auto window = FindWindow(title)) {
            if (title == kPhoneWindowTitle) phone_ = *window;
            return window;
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

bool PhoneWindow::HasWindow(std::string_view title) const { return FindWindow(title).has_value(); }

bool PhoneWindow::WaitForWindowGone(std::string_view title, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (HasWindow(title)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

std::optional<std::pair<int, int>> PhoneWindow::ElementCentre(std::string_view element) const {
    constexpr std::string_view kPadPrefix = "dial_pad_";
    SkinRect rect;
    if (element.size() == kPadPrefix.size() + 1 && element.substr(0, kPadPrefix.size()) == kPadPrefix)
        rect = DialPadKeyRect(skin_, element.back());
    else
        rect = skin_.Rect(element);
    if (rect.IsEmpty()) return std::nullopt;
    return std::pair{phone_.x + (rect.x * 2 + rect.width) * scale_ / 2,
                     phone_.y + (rect.y * 2 + rect.height) * scale_ / 2};
}

bool PhoneWindow::Click(std::string_view element, int button) {
    const auto centre = ElementCentre(element);
    if (!centre || phone_.id.empty()) return false;
    return Run({"xdotool", "mousemove", std::to_string(centre->first), std::to_string(centre->second),
                "sleep", "0.1", "click", std::to_string(button)})
               .code == 0;
}

bool PhoneWindow::ClickAt(const ScreenWindow& window, int x, int y, int button) {
    return Run({"xdotool", "mousemove", std::to_string(window.x + x * scale_),
                std::to_string(window.y + y * scale_), "sleep", "0.1", "click", std::to_string(button)})
               .code == 0;
}

bool PhoneWindow::Type(std::string_view text) {
    return Run({"xdotool", "type", "--delay", "30", std::string(text)}).code == 0;
}

bool PhoneWindow::Key(std::string_view keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
    std::istringstream names{std::string(keys)};
    std::string name;
    while (names >> name) argv.push_back(name);
    return Run(argv).code == 0;
}

bool PhoneWindow::Focus(const ScreenWindow& window) {
    return Run({"xdotool", "windowfocus", window.id}).code == 0;
}

std::string PhoneWindow::Clipboard() const {
    const CommandResult pasted = Run({"xclip", "-selection", "clipboard", "-o"});
    return pasted.code == 0 ? pasted.output : std::string();
}

bool PhoneWindow::Screenshot(const std::filesystem::path& file) {
    return Run({"import", "-window", "root", file.string()}).code == 0;
}

bool PhoneWindow::Screenshot(const std::filesystem::path& file, const ScreenWindow& window) {
    return Run({"import", "-window", window.id, file.string()}).code == 0;
}

bool PhoneWindow::Screenshot(const std::filesystem::path& file, int x, int y, int width, int height) {
    const std::string area = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                             "+" + std::to_string(y);
    return Run({"import", "-window", "root", "-crop", area, "+repage", file.string()}).code == 0;
}

}  // namespace ringwell::testing
