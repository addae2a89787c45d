// The interface a plug-in error sink implements, and the loading of the sink named in the registry.
//
// A sink is a shared object that exports, with C linkage, "VsGetErrorSink": no arguments, returning its
// IVsErrorSink or null. The program owns the one reference handed out and gives it back with Release at
// unload. The record and context passed to a sink are valid only during the call, and a sink is called
// from many threads at once.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

struct VsErrorRecord;
class CVsErrorContext;

class IVsErrorSink {
  public:
    virtual void Release() = 0;
    virtual void Trace(std::uint32_t a, const char* text, std::uint32_t b) = 0;
    // Every new record, before it joins its thread's chain.
    virtual void OnError(const VsErrorRecord& record) = 0;
    // A thread's chain, still whole, just before it is emptied.
    virtual void OnErrorsCleared(const CVsErrorContext& context) = 0;

  protected:
    ~IVsErrorSink() = default;
};

inline constexpr const char* kVsErrorSinkExport = "VsGetErrorSink";
using VsGetErrorSinkFunction = IVsErrorSink* (*)();

// The registry key (under the local-machine root) whose first string value names the sink's file.
inline constexpr std::string_view kVsDefaultErrorSinkKey = "Software\\ErrorSinks\\ErrorSinks";

// Replaces the default key; an application does so before the sinks are loaded.
void VsSetErrorSinkKey(std::string_view key);

// Loads the sink named by the first string value of the key, at most once per process, whatever the
// outcome, and not at all once quiet. Without a key or a string value there is no sink; a named file that
// does not load, lacks the export or gives no sink leaves the process without one, with a trace line.
void VsLoadErrorSinks();
// Releases and unloads the sink; at process end.
void VsUnloadErrorSinks();
[[nodiscard]] bool VsHasErrorSink();

void VsNotifyError(const VsErrorRecord& record);
void VsNotifyErrorsCleared(const CVsErrorContext& context);
void VsErrorSinkTrace(std::uint32_t a, std::string_view text, std::uint32_t b);

// Names a sink's file under the sink key; does not load it. False for an empty name or path, or when the
// registry cannot be written.
bool VsAddErrorSink(std::string_view valueName, std::string_view path);
// Removes the value: true when it is gone or was never there, false when the key does not exist or the
// registry cannot be written. A loaded sink stays loaded.
bool VsRemoveErrorSink(std::string_view valueName);

}  // namespace ringwell
