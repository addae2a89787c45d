// How the STUN client and the port probe find their servers and this host's own addresses: an interface
// for the logic, and the look-up through the system's name servers that the phone uses.
#pragma once

#include <functional>
#include <memory>

#include "core/text/vs_string.h"
#include "nat/stun/stun_settings.h"
#include "net/inet_address.h"

namespace ringwell {

class CVsLookupWorkers;

// Where the servers found go, in order; empty when none was found.
using StunServersFound = std::function<void(const AddressList&)>;

class IStunNetwork {
  public:
    virtual ~IStunNetwork() = default;
    // Looks up the servers of the names in order: the primary's (or the default host's), then the
    // secondary's. A name server may take seconds, so the answer may come later, as a queued call on the
    // thread that asked, or at once when nothing needs looking up; the asker waits for it meanwhile.
    virtual void LookupServers(const StunServerNames& names, StunServersFound found) = 0;
    // The addresses of this host, against which the public address tells whether there is a NAT at all.
    [[nodiscard]] virtual AddressList OwnHostAddresses() = 0;
};

// The servers of one name: a numeric address as it stands (port 3478 unless the text gives one), else
// the SRV records of "_stun._udp." under the name when name servers are known, else the host itself.
// These wait for the name servers: they run on a look-up worker.
[[nodiscard]] AddressList LookupStunServer(const CVsString& name, const AddressList& nameServers);
[[nodiscard]] AddressList LookupStunServers(const StunServerNames& names, const AddressList& nameServers);

// Asks the name servers of the system on a worker of its own, which the destructor stops: an answer that
// has not come by then is given to nobody.
class SystemStunNetwork final : public IStunNetwork {
  public:
    SystemStunNetwork();
    ~SystemStunNetwork() override;
    SystemStunNetwork(const SystemStunNetwork&) = delete;
    SystemStunNetwork& operator=(const SystemStunNetwork&) = delete;

    void LookupServers(const StunServerNames& names, StunServersFound found) override;
    [[nodiscard]] AddressList OwnHostAddresses() override;

  private:
    std::unique_ptr<CVsLookupWorkers> workers_;
};

// Keeps the answers of one asker's look-ups apart from its later ones: an answer counts only while the
// asker lives and has asked nothing since, so a stop or a new start drops what is still to come.
class StunLookupTicket {
  public:
    StunLookupTicket() = default;
    // A ticket's answer reaches the holder that issued it, so a holder is not copied.
    StunLookupTicket(const StunLookupTicket&) = delete;
    StunLookupTicket& operator=(const StunLookupTicket&) = delete;
    ~StunLookupTicket() = default;

    // A new ticket, which voids those given before; the work runs with the answer while it holds.
    [[nodiscard]] StunServersFound Issue(std::function<void(const AddressList&)> work);
    // Voids every ticket given.
    void Void() { current_.reset(); }
    [[nodiscard]] bool Pending() const { return current_ != nullptr; }

  private:
    std::shared_ptr<int> current_;
};

}  // namespace ringwell
