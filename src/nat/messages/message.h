// The one mechanism behind every tunnel message: a message declares its type id and its fields, in wire
// order, as a list of members; sizing, writing, checking and reading all walk that list.
//
//   struct CBurrowCloseChannel : BurrowMessage<CBurrowCloseChannel, 204> {
//       std::uint16_t channel = 0;
//       static constexpr auto Fields() { return std::tuple(&CBurrowCloseChannel::channel); }
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

#include "nat/messages/message_fields.h"
#include "net/sealed_frame.h"

namespace ringwell {

template <class Derived, std::uint32_t TypeId>
class BurrowMessage : public IVsFrameMessage {
  public:
    static constexpr std::uint32_t kTypeId = TypeId;

    [[nodiscard]] std::uint32_t TypeNumber() const override { return kTypeId; }

    [[nodiscard]] std::size_t BodySize() const override {
        std::size_t size = 0;
        ForEach([&](const auto& field) { size += FieldSize(field); });
        return size;
    }

    void WriteBody(std::span<std::uint8_t> out) const override {
        FieldWriter writer(out);
        ForEach([&](const auto& field) { WriteField(writer, field); });
    }

    // Bytes behind the last field are allowed: a newer peer may send more than we know.
    [[nodiscard]] bool CheckBody(std::span<const std::uint8_t> in) const override {
        bool ok = true;
        ForEach([&](const auto& field) {
            using Field = std::remove_cvref_t<decltype(field)>;
            if (ok) ok = ReadField(in, static_cast<Field*>(nullptr));
        });
        return ok;
    }

    std::size_t ReadBody(std::span<const std::uint8_t> in) override {
        const std::size_t start = in.size();
        bool ok = true;
        std::apply([&](auto... member) { ((ok = ok && ReadField(in, &(Self().*member))), ...); },
                   Derived::Fields());
        return start - in.size();
    }

  private:
    template <class F>
    void ForEach(F&& f) const {
        std::apply([&](auto... member) { (f(Self().*member), ...); }, Derived::Fields());
    }
    [[nodiscard]] const Derived& Self() const { return static_cast<const Derived&>(*this); }
    [[nodiscard]] Derived& Self() { return static_cast<Derived&>(*this); }
};

}  // namespace ringwell
