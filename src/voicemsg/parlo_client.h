// The client of the voice-message service: at most one TCP connection to one of the service's servers, the
// login, the list of offered items, their download into the cache folder, usage reports, and an hour's
// rest after every connection. It lives on one thread, which delivers the timer's tick, the connection's
// events and the phone's requests; the clock, connection and disk come in through ParloServices.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "core/text/guid.h"
#include "net/inet_address.h"
#include "net/pointer_table.h"
#include "net/sealed_frame.h"
#include "voicemsg/parlo_item.h"
#include "voicemsg/parlo_messages.h"
#include "voicemsg/parlo_services.h"

namespace ringwell {

enum class ParloState : std::uint32_t { Disconnected = 0, HelloSent = 1, HelloAnswered = 2, LoggedIn = 3 };

class ParloClient {
  public:
    static constexpr std::uint16_t kDefaultPort = 13840;
    static constexpr std::uint32_t kTickMs = 1900;
    static constexpr std::uint64_t kSilenceLimitMs = 45000;
    static constexpr std::uint64_t kKeepAliveMs = 30000;
    static constexpr std::uint64_t kBackOffMs = 3600000;
    static constexpr std::uint32_t kCloseLingerMs = 5000;
    static constexpr std::uint32_t kUnwantedLingerMs = 2000;
    static constexpr std::uint32_t kDisconnectWaitMs = 5000;
    static constexpr std::uint64_t kThrottleGapMs = 2000;
    static constexpr std::uint32_t kGsmThrottledChunk = 200;
    static constexpr std::uint32_t kThrottledChunk = 400;
    static constexpr std::uint32_t kChunk = 50000;
    static constexpr std::uint64_t kFreeSpaceFactor = 30;
    static constexpr std::size_t kUlawFrameBytes = 800;
    static constexpr std::uint32_t kByeCode = 200;

    explicit ParloClient(ParloServices services);
    ~ParloClient();
    ParloClient(const ParloClient&) = delete;
    ParloClient& operator=(const ParloClient&) = delete;

    // The thread has started: settings, servers and the first connection.
    void Start();
    // The thread is stopping: reports and goodbye when logged in, then the connection closes for good.
    void Stop();
    void ApplySettings();
    // The periodic tick, every kTickMs.
    void OnTimer();

    void OnConnected(std::uint32_t connection);
    void OnTcpData(std::uint32_t connection, std::span<const std::uint8_t> bytes);
    void OnSendReady(std::uint32_t connection);
    void OnSocketClosed(std::uint32_t connection);

    // The phone's requests.
    void SetThrottled(bool throttled) { throttled_ = throttled; }
    // The connection, when it can be made only once the client exists: before Start, and null after Stop.
    void SetConnection(IParloConnection* connection) { services_.connection = connection; }
    void ReportUsage(const Guid& id, std::uint32_t count1, std::uint32_t count2, std::uint32_t count3);
    void ShowAnnouncement(const Guid& id);

    // Scans the cache folder for finished files; with purge, removes the ones that nothing claims.
    void ScanCache(bool purge);

    [[nodiscard]] ParloState GetState() const { return state_; }
    [[nodiscard]] std::uint32_t GetConnection() const { return connection_; }
    [[nodiscard]] std::uint64_t GetBackOffStamp() const { return backOff_; }
    [[nodiscard]] const std::list<ParloItem>& GetItems() const { return items_; }
    [[nodiscard]] std::string ItemPath(const Guid& id, bool complete) const;

  private:
    void Reconnect();
    void CloseUnwanted(std::uint32_t connection);
    // Settings changed: whatever the connection was doing, start again at once.
    void Restart();
    bool SendMessage(const IVsFrameMessage& message);
    bool SendFrame(const IVsFrameMessage& message);
    void ProcessFrames();
    void Dispatch(std::uint32_t type, std::span<const std::uint8_t> fields);
    void OnHello();
    void OnLoginAccepted();
    void OnDisconnect(const ParloDisconnect& message);
    void OnListStart(const ParloListStart& message);
    void OnListItem(const ParloMessageEntry& message);
    void OnListEnd();
    void OnChunk(const ParloDownloadData& message);
    void RequestNextChunk();
    void SendUsageReports();
    bool FeedChunk(ParloItem& item, std::span<const std::uint8_t> data);
    void Finish(std::list<ParloItem>::iterator item);
    void MarkCached(std::list<ParloItem>::iterator item, const std::string& path);
    void RaiseItemEvents(const ParloItem& item);
    void Insert(ParloItem item);
    std::list<ParloItem>::iterator Find(const Guid& id);
    std::list<ParloItem>::iterator NextToFetch();
    void RemoveItem(std::list<ParloItem>::iterator item);
    [[nodiscard]] std::uint64_t Now() const { return clock_.Now(); }

    ParloServices services_;
    const TickClock& clock_;
    bool stopping_ = false;
    std::string host_;
    bool enabled_ = false;
    bool settingsApplied_ = false;
    AddressList servers_;
    std::size_t serverIndex_ = 0;
    ParloState state_ = ParloState::Disconnected;
    CVsInetAddress server_;
    std::uint32_t connection_ = 0;
    std::vector<std::uint8_t> received_;
    std::uint64_t lastSend_ = 0;
    std::uint64_t lastReceive_ = 0;
    std::uint64_t backOff_ = 0;
    std::uint32_t sequence_ = 0;
    CVsPointerTable seen_;
    bool listComplete_ = false;
    bool throttled_ = false;
    std::uint64_t lastChunkRequest_ = 0;
    std::array<std::uint32_t, 4> listCounters_{};
    std::list<ParloItem> items_;  // in the order of fetching
};

}  // namespace ringwell
