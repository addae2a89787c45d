// A network namespace of the test's own, which the test's thread enters for its lifetime: every program
// it starts, and every socket it opens, lives inside, so ports never clash with the machine's and nothing
// sent leaves it. Inside are the loopback and a veth pair whose first end holds the given addresses.
#pragma once

#include <string>
#include <vector>

namespace ringwell::testing {

class NetNamespace {
  public:
    // Makes the namespace and enters it; Ready() tells whether every step worked, Failure() why not.
    // The name server, when given, is what programs started through Exec() find in resolv.conf.
    explicit NetNamespace(const std::vector<std::string>& addresses, const std::string& nameServer = {});
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;
    // Leaves the namespace and removes it; programs started inside must have ended by then.
    ~NetNamespace();

    [[nodiscard]] bool Ready() const { return failure_.empty(); }
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    [[nodiscard]] const std::string& Name() const { return name_; }

    // The argument vector that runs a program inside with the namespace's own resolv.conf.
    [[nodiscard]] std::vector<std::string> Exec(std::vector<std::string> argv) const;

  private:
    bool Step(const std::vector<std::string>& argv);

    std::string name_;
    std::string failure_;
    int original_ = -1;
    bool added_ = false;
    bool entered_ = false;
};

}  // namespace ringwell::testing
