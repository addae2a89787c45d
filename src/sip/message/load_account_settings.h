// Fills a SIP account record from the "general:" settings of one of the configured accounts: account 0
// reads the keys as they stand, account n the same keys with the decimal n appended ("general:Username3").
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_reader.h"
#include "sip/message/sip_account.h"

namespace ringwell {

class CSettingsStore;

// Reads the deciphered value of an enciphered setting by its full key; empty when there is none.
using PasswordReader = std::function<CVsString(std::string_view key)>;

// Hands every setting of the account to the record's setter and tells, through changed, whether the record
// now holds anything other than it did. Unless lenient, a value that a setter refuses or a record that is
// then not configured clears the record and fails the load, with changed false. A negative account number
// names no account: the load fails and the record is left as it was.
bool LoadAccountSettings(const ISettingsReader& settings, const PasswordReader& passwords,
                         std::int32_t account, CSipAccount& record, bool lenient, bool& changed);

// The same from a store, under its lock, the password read through its enciphered values.
bool LoadAccountSettings(CSettingsStore& store, std::int32_t account, CSipAccount& record, bool lenient,
                         bool& changed);

// The same on the program's store; before there is one, every setting reads as its default.
bool LoadAccountSettings(std::int32_t account, CSipAccount& record, bool lenient, bool& changed);

}  // namespace ringwell
