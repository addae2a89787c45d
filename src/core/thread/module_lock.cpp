#include "core/thread/module_lock.h"

#include "core/thread/critical_section.h"

namespace ringwell {

namespace {

struct ModuleState {
    CVsCriticalSection lock;
    CVsString text;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

}  // namespace

void VsLockModule() { State().lock.Lock(); }

void VsUnlockModule() { State().lock.Unlock(); }

CVsString VsGetModuleString() {
    const CVsSingleLock lock(State().lock);
    return State().text;
}

void VsSetModuleString(std::string_view text) {
    const CVsSingleLock lock(State().lock);
    State().text = CVsString(text);
}

}  // namespace ringwell
