// A SIP proxy and registrar of the test's own: Kamailio with a configuration written for the test, which
// challenges every request with digest authentication against the users given, keeps registrations in
// memory only, record-routes the dialogs it forwards, and answers state queries through its control socket.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"

namespace ringwell::testing {

struct KamailioSettings {
    std::string address;                       // listened on, UDP port 5060
    std::string domain;                        // the realm and the one domain served
    std::map<std::string, std::string> users;  // user name to password
};

// One registered contact of an address of record.
struct RegisteredContact {
    std::string address;  // the Contact URI
    std::string expires;  // seconds left as the registrar reports them
};

class Kamailio {
  public:
    Kamailio(const std::filesystem::path& folder, KamailioSettings settings);
    Kamailio(const Kamailio&) = delete;
    Kamailio& operator=(const Kamailio&) = delete;

    // Starts the server and waits until its control socket answers; false with the reason in Failure().
    bool Start();
    // Ends the server; a later Start() begins with no registrations.
    void Stop();
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    [[nodiscard]] std::string Log() const { return process_ ? process_->Output() : std::string(); }

    // Waits until the server's log holds the text. Each challenge is logged as "challenged <method> of
    // <from user> with credentials of '<authorization user>'", the user empty when none were given; each
    // request that follows a record route as "routed <method> within a dialog"; each INVITE that offers a
    // session as "offer of <from user> with media at <its c= line> on <its m= line>", and each answer with
    // a session description as "answer <status> of <to user> with media at <its c= line> on <its m= line>".
    // Only the log after the offset, a size of Log() taken earlier, is searched.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds bound, std::size_t from = 0);

    // The contacts registered for the user now.
    std::vector<RegisteredContact> Contacts(const std::string& user);
    // Waits until the user has the number of contacts; false at the bound.
    bool WaitForContacts(const std::string& user, std::size_t count, std::chrono::milliseconds bound);

  private:
    std::string Config() const;
    // One step between two readings of the server's state; its output is collected meanwhile.
    void Pause();

    std::filesystem::path folder_;
    KamailioSettings settings_;
    std::string failure_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace ringwell::testing
