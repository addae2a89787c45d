// The real phone with its window, registered with the test proxy on a display of its own: how often the
// window is drawn while nothing happens and while a call runs (counted as the display server's damage
// reports), and how much memory the phone holds in a call with a user agent that we did not write.
//
// Counters: idle_damage and after_call_damage (reports in five quiet seconds before the call and after it,
// once the caret rests; 0 is the aim), call_damage and call_repaints (the call clock moves once a second, so
// about one repaint a second), call_rss_MiB and peak_rss_MiB (the aim is at most 60). Needs root (network
// namespaces), Xvfb, xdotool, Kamailio and baresip, as the end-to-end tests do.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

constexpr auto kQuietSpan = std::chrono::seconds(5);
constexpr auto kBound = std::chrono::seconds(30);

// What the display server reports as drawn on one window while the span runs.
struct DamageCount {
    int reports = 0;
    // Reports closer than a few milliseconds to the one before belong to one repaint.
    int bursts = 0;
};

std::optional<DamageCount> CountDamage(const std::string& display, const std::string& windowId,
                                       std::chrono::milliseconds span) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase)) {
        XCloseDisplay(x);
        return std::nullopt;
    }
    const auto window = static_cast<Window>(std::stoul(windowId));
    const Damage damage = XDamageCreate(x, window, XDamageReportRawRectangles);
    XSync(x, False);
    // What was drawn before the span started is not counted.
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
    }
    DamageCount count;
    const auto start = std::chrono::steady_clock::now();
    auto last = start - std::chrono::seconds(1);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= span) break;
        if (XPending(x) == 0) {
            pollfd fd{ConnectionNumber(x), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(span - (now - start));
            ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
            continue;
        }
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != eventBase + XDamageNotify) continue;
        const auto at = std::chrono::steady_clock::now();
        ++count.reports;
        if (at - last > std::chrono::milliseconds(5)) ++count.bursts;
        last = at;
    }
    XDamageDestroy(x, damage);
    XCloseDisplay(x);
    return count;
}

// A line "Name:   123 kB" of the process's status, in MiB.
double StatusMiB(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
    }
    return 0;
}

void BM_PhoneWindowIdleAndInACall(benchmark::State& state) {
    const std::map<std::string, std::string> users = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
    for (auto _ : state) {
        PhoneWindow screen;
        SipNetwork network(users);
        PulseServer pulse(network.Folder().path());
        Baresip bob(network.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445));
        TempFolder home;
        if (!screen.Start() || !network.Start().empty() || !pulse.Start() || !bob.Start() ||
            !bob.WaitForEvent("REGISTER_OK")) {
            state.SkipWithError("the world of the phone did not start");
            return;
        }
        std::vector<std::string> environment = pulse.ClientEnvironment();
        for (const std::string& entry : screen.Environment()) environment.push_back(entry);
        NamespacePhone phone(network.Namespace(), home.path(),
                             std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
                                 "\nProxyServer=" + kProxyAddress +
                                 ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n",
                             {}, environment, false);
        if (!screen.WaitForWindow() || !network.Proxy().WaitForContacts("alice", 1, kBound)) {
            state.SkipWithError("the phone did not show its window or register");
            return;
        }
        // The start's own repaints settle first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto idle = CountDamage(screen.Display(), screen.Phone().id, kQuietSpan);

        bob.Command("dial", std::string("sip:alice@") + kDomain);
        if (!bob.WaitForEvent("CALL_RINGING", kBound)) {
            state.SkipWithError("bob's call did not arrive");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        screen.Click("call_button");
        if (!bob.WaitForEvent("CALL_ESTABLISHED", kBound)) {
            state.SkipWithError("the call was not answered from the window");
            return;
        }
        const auto inCall = CountDamage(screen.Display(), screen.Phone().id, kQuietSpan);
        const pid_t pid = phone.Process().Pid();
        state.counters["call_rss_MiB"] = StatusMiB(pid, "VmRSS");
        state.counters["peak_rss_MiB"] = StatusMiB(pid, "VmHWM");
        if (idle) {
            state.counters["idle_damage"] = idle->reports;
            state.counters["idle_repaints"] = idle->bursts;
        }
        if (inCall) {
            state.counters["call_damage"] = inCall->reports;
            state.counters["call_repaints"] = inCall->bursts;
        }
        // Once the call has ended and the caret has come to rest, the window is still again.
        bob.Command("hangup");
        bob.WaitForEvent("CALL_CLOSED", kBound);
        std::this_thread::sleep_for(std::chrono::seconds(11));
        if (const auto after = CountDamage(screen.Display(), screen.Phone().id, kQuietSpan))
            state.counters["after_call_damage"] = after->reports;
        phone.Process().Stop(SIGTERM, kPhoneCloseBound);
    }
}
BENCHMARK(BM_PhoneWindowIdleAndInACall)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ringwell::testing

BENCHMARK_MAIN();
