// What the media tests of the real phone share: the users, the speech they play, the phone's settings
// for an account of the test domain, and the bounds on waiting for a call.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "e2e/support/sip_network.h"

namespace ringwell::testing {

inline const std::map<std::string, std::string> kMediaUsers = {
    {"alice", "alice-secret"}, {"bob", "bob-secret"}, {"carol", "carol-secret"}};
// Real 8 kHz speech, half a minute of it.
inline constexpr const char* kSpeech = "/usr/share/asterisk/sounds/en/demo-congrats.wav";
inline constexpr std::size_t kRate = 8000;
inline constexpr auto kCallBound = std::chrono::seconds(15);
inline constexpr auto kRegisterBound = std::chrono::seconds(20);

// The settings of a phone registered as the user on its own SIP port, with the sections given after.
inline std::string PhoneIni(const std::string& user, int sipPort, const std::string& extra = {}) {
    return "[general]\nDisplayName=" + user + "\nUsername=" + user + "\nDomain=" + kDomain +
           "\nProxyServer=" + kProxyAddress + ":5060\nPassword=" + kMediaUsers.at(user) +
           "\n[hosts]\nListenSIPPort=" + std::to_string(sipPort) + "\n" + extra;
}

inline constexpr const char* kAutoAnswer = "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n";

}  // namespace ringwell::testing
