// A settings store over a fresh user folder, for the address book and call history tests.
#pragma once

#include "settings/settings_fixture.h"

namespace ringwell::testing {

using BookTest = SettingsTest;

}  // namespace ringwell::testing
