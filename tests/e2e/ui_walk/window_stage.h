// What every walk through the phone's window stands on: a display server for the window, the test network
// with its name server and registrar, and a sound server.
#pragma once

#include <string>

#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {

// Starts the three in that order; empty when all run, else what did not start.
inline std::string StartWindowStage(PhoneWindow& screen, SipNetwork& network, PulseServer& pulse) {
    if (!screen.Start()) return screen.Failure();
    if (std::string failure = network.Start(); !failure.empty()) return failure;
    if (!pulse.Start()) return pulse.Failure();
    return {};
}

}  // namespace ringwell::testing
