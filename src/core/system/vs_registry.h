// Settings values read, written, deleted and listed in one call each, under a root and a key path such as
// "SOFTWARE\NorvaleNetworksInc\Tessel". The values live in the registry files of the user's folder (see
// platform/registry_file.h for the format); every call reads or replaces the file, so nothing is cached
// and a value written is on disk when the call returns true.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/containers/vs_list.h"
#include "core/text/vs_string.h"
#include "platform/registry_file.h"
#include "platform/registry_roots.h"

namespace ringwell {

using VsRegistryRoot = platform::RegistryRoot;
using VsRegistryType = platform::RegistryType;

// A value of another type than asked reads as absent, and the output is left as it was. An empty value
// name is the key's default value. A registry file that cannot be parsed is kept aside, reported, and
// read as empty.
bool VsRegReadString(VsRegistryRoot root, std::string_view key, std::string_view name, CVsString& value);
// Clears the output first; binary values only.
bool VsRegReadBinary(VsRegistryRoot root, std::string_view key, std::string_view name,
                     std::vector<std::uint8_t>& value);
bool VsRegReadDword(VsRegistryRoot root, std::string_view key, std::string_view name, std::uint32_t& value);

// Create the key when missing and store the value. False, with an error raised, when the file cannot be
// written (a full disk, no user folder ...); the file then holds what it held before.
bool VsRegWriteString(VsRegistryRoot root, std::string_view key, std::string_view name,
                      std::string_view value);
bool VsRegWriteBinary(VsRegistryRoot root, std::string_view key, std::string_view name,
                      std::span<const std::uint8_t> value);
bool VsRegWriteDword(VsRegistryRoot root, std::string_view key, std::string_view name, std::uint32_t value);

// True only when the value (or the key, with its sub-keys) was there and is now gone.
bool VsRegDeleteValue(VsRegistryRoot root, std::string_view key, std::string_view name);
bool VsRegDeleteKey(VsRegistryRoot root, std::string_view key);

// Appends the names and types of the key's values, in the order they were first written. False, with
// nothing appended, when the key does not exist or has no values.
bool VsRegEnumValues(VsRegistryRoot root, std::string_view key, CVsList<CVsString>& names,
                     CVsList<VsRegistryType>& types);
// Appends the names of the values of one type, in order.
bool VsRegEnumValuesOfType(VsRegistryRoot root, std::string_view key, VsRegistryType type,
                           CVsList<CVsString>& names);

}  // namespace ringwell
