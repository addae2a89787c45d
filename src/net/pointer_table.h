// A set of seen 32-bit identifiers over the whole 32-bit range, allocating its levels only where
// identifiers occur: the service clients drop a message whose sequence number was already taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ringwell {

class CVsPointerTable {
  public:
    // A peer chooses the identifiers, so the blocks it can make us allocate are bounded. Past the bound
    // the set fails closed: an identifier it cannot record counts as already seen.
    static constexpr std::size_t kDefaultMaxLeaves = 2048;  // 1 MB of bits, 8 M consecutive identifiers
    static constexpr std::size_t kDefaultMaxMiddles = 16;   // 256 KB

    explicit CVsPointerTable(std::size_t maxLeaves = kDefaultMaxLeaves,
                             std::size_t maxMiddles = kDefaultMaxMiddles);
    ~CVsPointerTable();
    CVsPointerTable(const CVsPointerTable&) = delete;
    CVsPointerTable& operator=(const CVsPointerTable&) = delete;

    void Init();
    void Free();
    void Reset() {
        Free();
        Init();
    }

    [[nodiscard]] bool Test(std::uint32_t v) const;
    // False when the identifier could not be recorded (no root, the bound reached, or no memory).
    bool Set(std::uint32_t v);
    // True when v was already present, and also when it cannot be recorded: a caller that drops
    // repeated identifiers then drops it rather than accept a replay it cannot detect.
    bool TestAndSet(std::uint32_t v);
    bool TestAndSetBit(std::uint32_t v) { return TestAndSet(v); }

    static std::uint8_t BitMask(std::uint32_t v) { return static_cast<std::uint8_t>(1U << (v & 7U)); }
    [[nodiscard]] std::size_t LeafCount() const { return leaves_; }

  private:
    using Leaf = std::array<std::uint8_t, 512>;
    using Middle = std::array<std::unique_ptr<Leaf>, 4096>;
    using Root = std::array<std::unique_ptr<Middle>, 256>;

    [[nodiscard]] const std::uint8_t* FindByte(std::uint32_t v) const;
    std::uint8_t* LocateByte(std::uint32_t v);

    std::unique_ptr<Root> root_;
    std::size_t maxLeaves_;
    std::size_t maxMiddles_;
    std::size_t leaves_ = 0;
    std::size_t middles_ = 0;
};

}  // namespace ringwell
