// The answers that requests get without a dialog: those outside any call (OPTIONS, and every refusal of a
// request that sets up nothing) and those that a call's dialog refuses. Each is kept, for the repeats of
// its request, as a small record of what was sent and where (RFC 3261 17.2.2), never as a dialog: the
// records are bounded in number and go on the clock, so strangers can neither take a call's room nor make
// the phone's memory grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "net/inet_address.h"
#include "sip/message/sip_message.h"

namespace ringwell {

// Marks the top Via as the request came (RFC 3261 18.2.1 and RFC 3581): "received" when its host is not
// the source address, and the source port as the value of an "rport" that asks for it.
void AddViaReceived(UriList& vias, const CVsInetAddress& source);

// The answer of the status to a request that no dialog takes: its Vias as the request came, From, To
// (given a tag of ours when it had none), Call-ID and CSeq, and "Allow" on a 405 and on the answer to
// OPTIONS.
[[nodiscard]] CSipMessage StatelessAnswer(const CSipMessage& request, const CVsInetAddress& source, int code);

// Where such an answer goes (RFC 3261 18.2.2, RFC 3581): the top Via's "maddr", else its "received",
// else its host, at its port; the source port with "rport", and in direct dialling to the sender. A Via
// that names a host by name is answered at the source: a stranger's answer waits for no name server.
[[nodiscard]] CVsInetAddress StatelessDestination(const UriList& vias, const CVsInetAddress& source,
                                                  bool directDial);

class StatelessAnswers {
  public:
    // A request over UDP is repeated for 64 times T1 (RFC 3261 Timer J).
    static constexpr std::uint64_t kKeepMs = 32000;
    // A flood pushes out its own oldest answers beyond this many; a repeat that comes after its answer
    // went is answered afresh.
    static constexpr std::size_t kMaxAnswers = 2048;

    struct Answer {
        std::string text;
        CVsInetAddress destination;
        std::uint64_t keptUntil = 0;
    };

    // The answer given to an earlier copy of the request; an ACK finds the answer to its INVITE.
    [[nodiscard]] const Answer* Find(const CSipMessage& request) const;
    void Keep(const CSipMessage& request, std::string text, const CVsInetAddress& destination,
              std::uint64_t now);
    // Forgets the answers whose time is up; the count of those forgotten.
    std::size_t Expire(std::uint64_t now);
    void Clear();
    [[nodiscard]] std::size_t Size() const { return answers_.size(); }

  private:
    using Table = std::map<std::string, Answer>;
    Table answers_;
    std::deque<Table::iterator> order_;  // oldest first
};

}  // namespace ringwell
