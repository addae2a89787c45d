// A SIP user agent that we did not write, as a peer of the phone: baresip with a configuration of the
// test's own, driven through its control socket, whose events (registration, incoming call, call
// established, call closed) the test awaits.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"

namespace ringwell::testing {

struct BaresipSettings {
    std::string listen;      // SIP address:port; the next port is taken too
    int controlPort = 4444;  // on 127.0.0.1
    std::string dnsServer;   // address:port
    std::string account;     // one line of the accounts file
    // Where sound comes from and goes to: silence by default, a WAV file ("aufile,<path>") or the ALSA
    // default device ("alsa,default") with the sound server's ClientEnvironment() in the environment.
    std::string audioSource = "aubridge,mic";
    std::string audioPlayer = "aubridge,speaker";
    std::vector<std::string> environment;
};

// One event the agent reported: its type ("REGISTER_OK", "CALL_INCOMING", ...) and the whole message.
struct BaresipEvent {
    std::string type;
    std::string param;
    std::string message;
};

class Baresip {
  public:
    Baresip(const std::filesystem::path& folder, BaresipSettings settings);
    Baresip(const Baresip&) = delete;
    Baresip& operator=(const Baresip&) = delete;
    ~Baresip();

    // Starts the agent and connects to its control socket; false with the reason in Failure().
    bool Start();
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // The agent's output and the events it reported, for a failure's message.
    [[nodiscard]] std::string Log();

    // Runs a command of the agent's menu ("dial", "accept", "hangup", ...); false when it refused it.
    bool Command(const std::string& command, const std::string& params = {});
    // The next event of the type after those already awaited; nothing at the bound.
    std::optional<BaresipEvent> WaitForEvent(const std::string& type,
                                             std::chrono::milliseconds bound = std::chrono::seconds(10));
    // The agent's first registration with its registrar: its event or, since that is sent before the
    // control socket may be connected, the registrar's answer in its output; false at the bound.
    bool WaitForRegistered(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // The events received so far, in order.
    [[nodiscard]] const std::vector<BaresipEvent>& Events() const { return events_; }

  private:
    // Reads one message from the control socket; false at the bound.
    bool ReadMessage(std::chrono::steady_clock::time_point deadline, std::string& message);
    bool TakeFrames(std::string& message);

    std::filesystem::path folder_;
    BaresipSettings settings_;
    std::string failure_;
    std::unique_ptr<ChildProcess> process_;
    int control_ = -1;
    std::string received_;
    std::vector<BaresipEvent> events_;
    std::size_t awaited_ = 0;
    int token_ = 0;
};

}  // namespace ringwell::testing
