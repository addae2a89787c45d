#include "voicemsg/parlo_platform.h"

#include <system_error>

#include "net/name_resolution.h"
#include "net/net_random.h"
#include "platform/random_bytes.h"
#include "platform/user_folders.h"

namespace ringwell {

std::uint32_t ConnectionServerParloConnection::Connect(const CVsInetAddress& server) {
    const std::uint32_t id = server_.NewConnectionId();
    buffers_[id] = std::make_unique<CVsSocketBuffer>();
    server_.Connect(id, server, sink_);
    return id;
}

bool ConnectionServerParloConnection::Send(std::uint32_t connection, std::span<const std::uint8_t> bytes) {
    const auto it = buffers_.find(connection);
    if (it == buffers_.end()) return false;
    return it->second->ExternalAsyncSend(server_, connection, bytes, kLargestWrite);
}

void ConnectionServerParloConnection::Close(std::uint32_t connection, std::uint32_t lingerMs) {
    const auto it = buffers_.find(connection);
    if (it != buffers_.end()) {
        it->second->ExternalFlush(server_, connection);
        buffers_.erase(it);
    }
    server_.Close(connection, lingerMs);
}

void ManagerParloEvents::SetListCounters(const std::array<std::uint32_t, 4>& counters) {
    audio_.SetAnnouncementSchedule(counters[0], counters[1], counters[2], counters[3]);
}

void ManagerParloEvents::AddItem(const ParloCachedItem& item) {
    VoiceMessageRecord record;
    record.id = item.id;
    record.values = {item.kind, item.priority, item.quotas[0], item.quotas[1], item.quotas[2]};
    record.path = item.path;
    audio_.AddMessage(record);
}

std::string StoreParloSettings::GetString(std::string_view key, std::string_view defaultValue) const {
    return store_.GetSetting(key, defaultValue).str();
}

std::uint32_t StoreParloSettings::GetNumber(std::string_view key, std::uint32_t defaultValue) const {
    return store_.GetSettingInt(key, defaultValue);
}

void StoreParloSettings::SetString(std::string_view key, std::string_view value) {
    store_.SetSetting(key, value, false);
}

AddressList FindParloServers(const std::string& host) {
    AddressList nameServers;
    VsGetSystemNameServers(nameServers);
    AddressList found;
    VsResolveSrv("_parlo._tcp.", host, nameServers, found, 0, kDnsWaitPerTryMs);
    if (found.empty()) VsResolveHost(host, found, ParloClient::kDefaultPort, false);
    return found;
}

std::uint64_t FreeDiskSpace(const std::filesystem::path& folder) {
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    return error ? 0 : space.available;
}

std::optional<std::filesystem::path> ParloCacheFolder() {
    const auto cache = platform::CacheFolder();
    if (!cache) return std::nullopt;
    return *cache / "Parlo Cache";
}

Guid NewRandomId() {
    Guid id;
    if (!platform::FillRandomBytes(std::as_writable_bytes(std::span(id.bytes)))) {
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(VsNetRandom());
    }
    return id;
}

}  // namespace ringwell
