// The echo suppressor over the Hushwell library's exports.
#include "echo/hushwell.h"
#include "media/audio/echo_suppressor.h"

namespace ringwell {

namespace {

constexpr int kSampleRate = 8000;

class HushwellSuppressor final : public EchoSuppressor {
  public:
    HushwellSuppressor() = default;
    HushwellSuppressor(const HushwellSuppressor&) = delete;
    HushwellSuppressor& operator=(const HushwellSuppressor&) = delete;
    ~HushwellSuppressor() override { Free(); }

    bool Restart() override {
        Free();
        if (HUSH_EC_create(&handle_) != HUSH_EC_OK || handle_ == nullptr) {
            handle_ = nullptr;
            return false;
        }
        HUSH_EC_Init(&handle_, kSampleRate, 1, 0, 0);
        return true;
    }

    void Free() override {
        if (handle_ == nullptr) return;
        HUSH_EC_FREE(&handle_);
        handle_ = nullptr;
    }

    bool IsActive() const override { return handle_ != nullptr; }

    void FarEnd(std::span<const std::int16_t> piece) override {
        if (handle_ == nullptr) return;
        HUSH_EC_Apply_Farend(&handle_, piece.data(), static_cast<int>(piece.size()));
    }

    void NearEnd(std::span<const std::int16_t> input, std::span<std::int16_t> output,
                 std::int16_t delay) override {
        if (handle_ == nullptr || output.size() < input.size()) return;
        // An echo path outside what the suppressor accepts is reported by it and not worth acting on: the
        // output is written either way.
        HUSH_EC_Apply_Nearend(&handle_, input.data(), output.data(), static_cast<int>(input.size()), delay);
    }

  private:
    HUSH_EC_HANDLE handle_ = nullptr;
};

}  // namespace

std::unique_ptr<EchoSuppressor> NewHushwellSuppressor() { return std::make_unique<HushwellSuppressor>(); }

}  // namespace ringwell
