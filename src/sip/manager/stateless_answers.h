// The answers that requests get without a dialog: those outside any call (OPTIONS, and every refusal of a
// request that sets up nothing) and those that a call's dialog refuses. Each is kept, for the repeats of
// its request, as a small record of what was sent and where (RFC 3261 17.2.2), never as a dialog: the
// records are bounded in number and go on the clock, so strangers can neither take a call's room nor make
// the phone's memory grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "net/inet_address.h"
#include "sip/message/sip_message.h"

namespace ringwell {

// Marks the top Via as the request came (RFC 3261 18.2.1 and RFC 3581): "received" when its host is not
// the source address or the sender wrote one itself, and the source port as the value of an "rport" that asks
// for it.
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

// The answers live in storage of their own, taken whole at the first and given back once the last has
// gone: kept one by one among the rest of the heap, each would hold a page of it, and the room a flood
// took would stay resident long after.
class StatelessAnswers {
  public:
    // A request over UDP is repeated for 64 times T1 (RFC 3261 Timer J).
    static constexpr std::uint64_t kKeepMs = 32000;
    // A flood pushes out its own oldest answers beyond this many, or beyond this much text; a repeat that
    // comes after its answer went is answered afresh.
    static constexpr std::size_t kMaxAnswers = 2048;
    static constexpr std::size_t kMaxBytes = 1 << 20;
    // An answer larger than this (a request that came with hundreds of Vias) is sent but not kept.
    static constexpr std::size_t kLargestKept = 8192;

    struct Answer {
        std::string_view text;  // valid until the next change
        CVsInetAddress destination;
    };

    // The answer given to an earlier copy of the request; an ACK finds the answer to its INVITE.
    [[nodiscard]] std::optional<Answer> Find(const CSipMessage& request) const;
    void Keep(const CSipMessage& request, std::string_view text, const CVsInetAddress& destination,
              std::uint64_t now);
    // Forgets the answers whose time is up; the count of those forgotten.
    std::size_t Expire(std::uint64_t now);
    void Clear();
    [[nodiscard]] std::size_t Size() const { return count_; }
    // The text of the kept answers and their names.
    [[nodiscard]] std::size_t Bytes() const { return used_; }

  private:
    // One kept answer: its name and text lie in the storage at the offset, the name first.
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t nameLength = 0;
        std::size_t textLength = 0;
        CVsInetAddress destination;
        std::uint64_t keptUntil = 0;
    };

    [[nodiscard]] std::optional<Answer> Find(std::string_view name) const;
    [[nodiscard]] const Slot& Oldest() const { return slots_[tail_]; }
    void ForgetOldest();

    // The slots and the text, each a ring in the order the answers were kept, oldest first.
    std::vector<Slot> slots_;
    std::unique_ptr<char[]> storage_;
    std::size_t tail_ = 0;
    std::size_t count_ = 0;
    std::size_t head_ = 0;  // where the next answer's text goes
    std::size_t used_ = 0;
};

}  // namespace ringwell
