// Waits for changes of the device's IPv4 addresses, as the kernel's routing socket reports them. Only
// address changes count (an address added or removed); links, routes and IPv6 addresses coming and going
// do not.
#pragma once

namespace ringwell {

class AddressChangeMonitor {
  public:
    enum class Event { AddressChanged, Woken, Failed };

    // Opens the routing socket and the wake signal; IsOpen tells whether both could be had.
    AddressChangeMonitor();
    AddressChangeMonitor(const AddressChangeMonitor&) = delete;
    AddressChangeMonitor& operator=(const AddressChangeMonitor&) = delete;
    ~AddressChangeMonitor();

    [[nodiscard]] bool IsOpen() const;

    // Sleeps until an address of the device changes, or Wake is called (from any thread), or the routing
    // socket fails. Changes that arrive together are reported once.
    [[nodiscard]] Event Wait();
    // Makes the current or the next Wait return Woken.
    void Wake();

  private:
    int netlink_ = -1;
    int wake_ = -1;
};

}  // namespace ringwell
