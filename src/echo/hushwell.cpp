// The phone cancels no echo: the near-end path is passed through unchanged, and the interface is kept so
// that the audio path is already wired for a suppressor.
#include "echo/hushwell.h"

#include <algorithm>
#include <cstdint>
#include <new>

// The build gives the project's version.
#ifndef HUSHWELL_VERSION
#define HUSHWELL_VERSION "0.0.0"
#endif

struct HushEcState {
    int sampleRate = 0;
    bool initialised = false;
};

namespace {

constexpr int kMinDelay = 10;
constexpr int kMaxDelay = 1000;

bool HasState(const HUSH_EC_HANDLE* handle) { return handle != nullptr && *handle != nullptr; }

}  // namespace

extern "C" {

int HUSH_EC_create(HUSH_EC_HANDLE* handle) {
    if (handle == nullptr) return HUSH_EC_BAD_ARGUMENT;
    *handle = new (std::nothrow) HushEcState;
    return *handle != nullptr ? HUSH_EC_OK : HUSH_EC_BAD_ARGUMENT;
}

int HUSH_EC_Init(HUSH_EC_HANDLE* handle, int sampleRate, int /*mode*/, int /*option1*/, int /*option2*/) {
    if (!HasState(handle)) return HUSH_EC_BAD_ARGUMENT;
    (*handle)->sampleRate = sampleRate;
    (*handle)->initialised = true;
    return HUSH_EC_OK;
}

int HUSH_EC_Apply_Farend(HUSH_EC_HANDLE* handle, const int16_t* samples, int count) {
    if (!HasState(handle) || count < 0 || (samples == nullptr && count > 0)) return HUSH_EC_BAD_ARGUMENT;
    return HUSH_EC_OK;
}

int HUSH_EC_Apply_Nearend(HUSH_EC_HANDLE* handle, const int16_t* input, int16_t* output, int count,
                          int delay) {
    if (!HasState(handle) || count < 0 || ((input == nullptr || output == nullptr) && count > 0)) {
        return HUSH_EC_BAD_ARGUMENT;
    }
    if (count > 0 && input != output) std::copy_n(input, count, output);
    const auto delayMs = static_cast<int16_t>(delay);
    return delayMs < kMinDelay || delayMs > kMaxDelay ? HUSH_EC_BAD_DELAY : HUSH_EC_OK;
}

int HUSH_EC_FREE(HUSH_EC_HANDLE* handle) {
    if (handle == nullptr) return HUSH_EC_BAD_ARGUMENT;
    delete *handle;
    return HUSH_EC_OK;
}

const char* HUSH_EC_Get_Version(HUSH_EC_HANDLE* /*handle*/) { return HUSHWELL_VERSION; }

}  // extern "C"
