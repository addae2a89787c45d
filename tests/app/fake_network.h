// Settings and a network of a test's own for the start-up's address code: the settings are a table, the
// look-ups answer from tables and note every question they were asked.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/network_lookups.h"
#include "core/text/ascii.h"
#include "settings/settings_reader.h"

namespace ringwell::testing {

class TableSettings final : public ISettingsReader {
  public:
    TableSettings& Set(std::string key, std::string value) {
        values_[std::move(key)] = std::move(value);
        return *this;
    }
    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override {
        const auto found = values_.find(std::string(key));
        return CVsString(found == values_.end() ? std::string(defaultValue) : found->second);
    }
    [[nodiscard]] std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override {
        const auto found = values_.find(std::string(key));
        return found == values_.end() ? defaultValue : static_cast<std::int32_t>(std::stol(found->second));
    }

  private:
    std::map<std::string, std::string> values_;
};

inline CVsInetAddress Address(const char* dotted, std::uint16_t port) {
    return CVsInetAddress(*ParseDottedAddress(dotted), port);
}

class TableLookups final : public INetworkLookups {
  public:
    std::map<std::string, std::vector<std::string>> hosts;  // name -> dotted addresses
    std::map<std::string, AddressList> srv;                 // service + domain -> targets
    AddressList systemServers;
    std::optional<CVsInetAddress> publicAddress;
    std::optional<CVsInetAddress> privateAddress;
    std::map<std::string, std::string> routes;  // server dotted -> own dotted
    std::vector<std::string> asked;             // every question, in order

    void ResolveHost(std::string_view text, std::uint16_t defaultPort, AddressList& out) override {
        asked.push_back("host " + std::string(text) + " " + std::to_string(defaultPort));
        const HostPortText parts = SplitHostPort(text);
        const std::uint16_t port = ParsePort(parts.portText).value_or(defaultPort);
        if (const auto dotted = ParseDottedAddress(parts.host)) {
            out.emplace_back(*dotted, port);
            return;
        }
        const auto found = hosts.find(std::string(parts.host));
        if (found == hosts.end()) return;
        for (const std::string& a : found->second) out.push_back(Address(a.c_str(), port));
    }
    void ResolveSrv(std::string_view service, std::string_view domain, const AddressList&,
                    AddressList& out) override {
        const std::string name = std::string(service) + std::string(domain);
        asked.push_back("srv " + name);
        if (const auto found = srv.find(name); found != srv.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }
    bool AddSystemNameServers(AddressList& out) override {
        out.insert(out.end(), systemServers.begin(), systemServers.end());
        return !systemServers.empty();
    }
    bool GetLocalAddress(LocalAddressKind kind, std::uint16_t port, CVsInetAddress& out) override {
        const auto& chosen = kind == LocalAddressKind::Public ? publicAddress : privateAddress;
        if (!chosen) return false;
        out = *chosen;
        out.SetPort(port);
        return true;
    }
    std::optional<CVsInetAddress> GetRouteSource(const CVsInetAddress& server) override {
        asked.push_back("route " + server.ToNumericString(true).str());
        const auto found = routes.find(server.ToNumericString(false).str());
        if (found == routes.end()) return std::nullopt;
        return Address(found->second.c_str(), 0);
    }
};

}  // namespace ringwell::testing
