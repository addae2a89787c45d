// Runs the voice-message client on its own thread, with the real connection server and timer queue,
// against a test server on this machine, and prints what the audio and UI sides were told.
//   parlo_probe <server port> <cache folder> fetch|cached|managers
// With "managers" the client finds the audio and UI managers by name, as in the phone; here they are
// managers that note what reaches them.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "voicemsg/parlo_thread.h"

namespace {

using namespace ringwell;

class Settings final : public IParloSettings {
  public:
    std::string GetString(std::string_view key, std::string_view def) const override {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(std::string(key));
        return it == values_.end() ? std::string(def) : it->second;
    }
    std::uint32_t GetNumber(std::string_view, std::uint32_t def) const override { return def; }
    void SetString(std::string_view key, std::string_view value) override {
        std::lock_guard lock(mutex_);
        values_[std::string(key)] = std::string(value);
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_{{"parlo:ParloHost", "parlo.test"}};
};

class Events final : public IParloEvents {
  public:
    void SetListCounters(const std::array<std::uint32_t, 4>&) override {}
    void AddItem(const ParloCachedItem& item) override {
        std::lock_guard lock(mutex_);
        std::printf("ITEM %s %u %s\n", GuidToString(item.id).c_str(), item.kind, item.path.c_str());
        ++items_;
        changed_.notify_all();
    }
    void SetRingTone(const Guid&, const std::string&) override {}
    void AppendDiagnosticText(const std::string& text) override { std::printf("TEXT %s", text.c_str()); }
    void ParseMessageList(const std::string& list, bool) override {
        std::lock_guard lock(mutex_);
        std::printf("LIST\n%s", list.c_str());
        ++lists_;
        changed_.notify_all();
    }
    bool WaitFor(int items, int lists) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return items_ >= items && lists_ >= lists; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int items_ = 0;
    int lists_ = 0;
};

Guid TestItem(std::uint8_t n) {
    Guid id;
    id.bytes[0] = n;
    id.bytes[15] = 0xA0;
    return id;
}

// Asks the client's thread until it has left the server alone again.
bool WaitIdle(CTavParlo& parlo) {
    for (int i = 0; i < 400; ++i) {
        std::promise<bool> idle;
        auto answer = idle.get_future();
        parlo.Post([&](ParloClient& client) {
            idle.set_value(client.GetConnection() == 0 && client.GetBackOffStamp() != 0);
        });
        if (answer.get()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::string mode = argv[3];
    CVsConnectionServer server;
    if (!server.Start()) return 3;
    auto timers = MakeComponent<CVsTimerQueue>();
    auto timerThread = timers->Start(100, kNormalPriority);
    Settings settings;
    Events events;
    ParloThreadServices services;
    services.connectionServer = &server;
    services.timers = timers.get();
    services.settings = &settings;
    services.events = mode == "managers" ? nullptr : &events;
    testing::OwnerThread owner;
    auto audio = MakeComponent<testing::RecordingAudioManager>();
    auto ui = MakeComponent<testing::RecordingUiManager>();
    audio->RegisterAll(owner.Target());
    ui->RegisterAll(owner.Target());
    services.cacheFolder = argv[2];
    services.findServers = [port](const std::string&) {
        return AddressList{CVsInetAddress(0x7F000001, port)};
    };
    auto parlo = MakeComponent<CTavParlo>(std::move(services));
    if (!parlo->Start()) return 4;
    int status = 0;
    if (mode == "managers") {
        // The list counters, then each cached item.
        if (!audio->WaitForCalls(4) || !WaitIdle(*parlo)) status = 1;
        for (const std::string& text : audio->Texts()) std::printf("AUDIO %s\n", text.c_str());
    } else if (!events.WaitFor(2, 0) || !WaitIdle(*parlo)) {
        std::printf("TIMEOUT\n");
        status = 1;
    } else if (mode == "fetch") {
        parlo->ShowAnnouncement(TestItem(2));
        parlo->ReportUsage(TestItem(2), 1, 0, 0);
        if (!events.WaitFor(4, 1) || !WaitIdle(*parlo)) {
            std::printf("TIMEOUT\n");
            status = 1;
        }
    }
    std::fflush(stdout);
    parlo->Stop();
    timers->Stop(timerThread);
    server.Stop();
    audio->UnregisterAll();
    ui->UnregisterAll();
    return status;
}
