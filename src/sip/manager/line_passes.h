// The passes over the lines that run after every event and on the tick: the line pass that holds, resumes
// and answers as the selection asks, the incoming pass with its auto-answer, ring time-outs and joins, and
// the forming and ending of a conference.
#pragma once

#include <cstdint>
#include <optional>

namespace ringwell {

class CSipProtocolManager;
class CallControl;
class CSipLine;
class LineTable;

class LinePasses {
  public:
    // The calls are reached for the selection that taking up a ringing line makes.
    LinePasses(CSipProtocolManager& manager, LineTable& table, CallControl& calls)
        : manager_(manager), table_(table), calls_(calls) {}

    // The passes never delete a line record, so a record found before a state change is still there after
    // it.
    void UpdateLineStates();
    void IncomingPass(std::uint64_t now);
    // The next moment after now at which the incoming pass acts on a ringing line of its own accord (an
    // auto-answer or a ring time-out); nothing while no line rings.
    [[nodiscard]] std::optional<std::uint64_t> NextIncomingDue(std::uint64_t now) const;
    void EvaluateConference(bool join);
    [[nodiscard]] bool ConferenceActive() const { return conference_; }
    void Clear() { conference_ = false; }

  private:
    // The lines in the conference and those that could join it.
    struct ConferenceCount {
        int in = 0;
        int candidates = 0;
        [[nodiscard]] bool Forms() const { return in + candidates >= 2 && candidates > 0; }
    };
    [[nodiscard]] ConferenceCount CountConference(bool secure) const;
    [[nodiscard]] bool IsConferenceReady() const;
    // How long the line rings before it is forwarded or stops ringing.
    [[nodiscard]] std::uint64_t RingsFor(const CSipLine& line) const;
    void TakeUp(CSipLine& line);

    CSipProtocolManager& manager_;
    LineTable& table_;
    CallControl& calls_;
    bool conference_ = false;
};

}  // namespace ringwell
