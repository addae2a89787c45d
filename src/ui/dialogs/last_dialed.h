// The numbers last dialed, kept in the settings as "last_dialed:Number1" and on, most recent first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ringwell {

class LastDialedList {
  public:
    // Positions beyond this are never read.
    static constexpr std::size_t kStoredLimit = 50;

    // Reads positions 1 to 50; a gap is skipped, not taken as the end.
    void Load();
    // Writes the list from position 1 and removes the stored positions beyond it, so that a number the
    // user removed stays removed after a restart; all of it in one write of the settings file.
    void Save() const;

    // Puts the number first, dropping an earlier copy and what falls beyond the limit.
    void Add(std::string_view number);
    void Remove(std::string_view number);
    void Clear() { numbers_.clear(); }

    [[nodiscard]] const std::vector<std::string>& Numbers() const { return numbers_; }
    [[nodiscard]] std::string Latest() const { return numbers_.empty() ? std::string() : numbers_.front(); }

  private:
    std::vector<std::string> numbers_;
};

// "last_dialed:Number" followed by the position.
[[nodiscard]] std::string LastDialedKey(std::size_t position);

}  // namespace ringwell
