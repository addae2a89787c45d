// The voice-message client's services on the phone itself: its connection through the connection server,
// the audio and UI managers as the targets of its events, the settings store, name lookup and the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "components/audio_manager_interface.h"
#include "components/ui_manager_interface.h"
#include "net/connection_server.h"
#include "net/connection_sink.h"
#include "net/socket_buffer.h"
#include "settings/settings_store.h"
#include "voicemsg/parlo_client.h"
#include "voicemsg/parlo_services.h"

namespace ringwell {

class ConnectionServerParloConnection final : public IParloConnection {
  public:
    static constexpr std::uint32_t kLargestWrite = 30720;

    // `sink` carries the connections' events to the client's thread.
    ConnectionServerParloConnection(CVsConnectionServer& server, std::shared_ptr<IVsConnectionSink> sink)
        : server_(server), sink_(std::move(sink)) {}

    std::uint32_t Connect(const CVsInetAddress& server) override;
    bool Send(std::uint32_t connection, std::span<const std::uint8_t> bytes) override;
    void Close(std::uint32_t connection, std::uint32_t lingerMs) override;

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<IVsConnectionSink> sink_;
    std::unordered_map<std::uint32_t, std::unique_ptr<CVsSocketBuffer>> buffers_;
};

// Hands the connection server's events to the client; it runs on the client's thread behind a
// ConnectionSinkProxy. Once that thread has ended, the dispatcher runs an event on the server's thread
// instead, beside the client's last steps: such an event is dropped, as the stopped client would drop it.
class ParloConnectionSink final : public IVsConnectionSink {
  public:
    // Made on the client's thread.
    explicit ParloConnectionSink(ParloClient& client) : client_(client) {}
    void OnListening(std::uint32_t) override {}
    void OnConnected(std::uint32_t connectionId) override {
        if (OnClientThread()) client_.OnConnected(connectionId);
    }
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t connectionId, std::vector<std::uint8_t> data) override {
        if (OnClientThread()) client_.OnTcpData(connectionId, data);
    }
    void OnPacket(std::uint32_t, CVsInetAddress, std::vector<std::uint8_t>) override {}
    void OnSendReady(std::uint32_t connectionId) override {
        if (OnClientThread()) client_.OnSendReady(connectionId);
    }
    void OnClosed(std::uint32_t connectionId) override {
        if (OnClientThread()) client_.OnSocketClosed(connectionId);
    }
    void OnDetached(std::uint32_t, int) override {}

  private:
    [[nodiscard]] bool OnClientThread() const { return std::this_thread::get_id() == clientThread_; }

    ParloClient& client_;
    const std::thread::id clientThread_ = std::this_thread::get_id();
};

// The audio manager takes the list counters as its announcement schedule and each cached item as a
// stored message; the UI manager takes the texts. Both outlive the client.
class ManagerParloEvents final : public IParloEvents {
  public:
    ManagerParloEvents(IAudioManager& audio, IUiManager& ui) : audio_(audio), ui_(ui) {}
    void SetListCounters(const std::array<std::uint32_t, 4>& counters) override;
    void AddItem(const ParloCachedItem& item) override;
    // The UI has no ring-tone choice yet; the chosen tone's id stays in the settings.
    void SetRingTone(const Guid&, const std::string&) override {}
    void AppendDiagnosticText(const std::string& text) override { ui_.AppendDiagnosticText(text); }
    void ParseMessageList(const std::string& list, bool toFront) override {
        ui_.ShowServerMessages(list, toFront);
    }

  private:
    IAudioManager& audio_;
    IUiManager& ui_;
};

class StoreParloSettings final : public IParloSettings {
  public:
    explicit StoreParloSettings(CSettingsStore& store) : store_(store) {}
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    [[nodiscard]] std::uint32_t GetNumber(std::string_view key, std::uint32_t defaultValue) const override;
    void SetString(std::string_view key, std::string_view value) override;

  private:
    CSettingsStore& store_;
};

// SRV records "_parlo._tcp." of the host, else the host itself at the service's port.
[[nodiscard]] AddressList FindParloServers(const std::string& host);
[[nodiscard]] std::uint64_t FreeDiskSpace(const std::filesystem::path& folder);
// "Parlo Cache" in the user's cache folder.
[[nodiscard]] std::optional<std::filesystem::path> ParloCacheFolder();
[[nodiscard]] Guid NewRandomId();

}  // namespace ringwell
