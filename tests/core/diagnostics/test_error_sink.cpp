// A plug-in error sink for the tests: it counts what it is told and keeps the last code it saw.
#include "core/diagnostics/error_record.h"
#include "core/diagnostics/error_sink.h"

namespace {

struct SinkLog {
    int errors = 0;
    int clears = 0;
    int releases = 0;
    unsigned lastCode = 0;
    unsigned clearedCount = 0;
};

SinkLog sinkLog;

class CountingSink final : public ringwell::IVsErrorSink {
  public:
    void Release() override { ++sinkLog.releases; }
    void Trace(std::uint32_t, const char*, std::uint32_t) override {}
    void OnError(const ringwell::VsErrorRecord& record) override {
        ++sinkLog.errors;
        sinkLog.lastCode = record.code;
    }
    void OnErrorsCleared(const ringwell::CVsErrorContext& context) override {
        ++sinkLog.clears;
        sinkLog.clearedCount = context.GetCount();
    }
};

CountingSink sink;

}  // namespace

extern "C" __attribute__((visibility("default"))) ringwell::IVsErrorSink* VsGetErrorSink() { return &sink; }
extern "C" __attribute__((visibility("default"))) const void* TestSinkLog() { return &sinkLog; }
