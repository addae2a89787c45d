// Brings the persisted settings of an older build up to the current layout, once: machine-wide values
// move to the user's settings, and renamed or retired keys are copied or removed.
#pragma once

#include "settings/settings_store.h"

namespace ringwell {

// Runs unless the marker "general:UpgradedRegistryAtPrivateBuildNumber" already names this build, then
// sets it. A value is only ever removed once its copy has been written; a value that cannot be read or
// copied stays where it is.
void UpgradeRegistry(CSettingsStore& store);

}  // namespace ringwell
