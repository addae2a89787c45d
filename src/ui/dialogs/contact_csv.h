// Contacts in comma-separated text: the phone's own export format, with the header
// "Proxy ID,Name,SIP URL,Phone Type,Speed Dial", and the contact lists of personal-information managers
// ("First Name", "Last Name", "Home Phone", "Mobile Phone" ...), read into address-book entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/address_book.h"

namespace ringwell {

inline constexpr std::string_view kContactCsvHeader = "Proxy ID,Name,SIP URL,Phone Type,Speed Dial";

enum class NameOrder : std::uint32_t { FirstLast = 0, LastFirst = 1 };

// How imported numbers and names are shaped; the user sets them before each import.
struct ImportOptions {
    std::string prefix;   // put in front of every imported number or URL
    std::string postfix;  // put behind it
    NameOrder nameOrder = NameOrder::FirstLast;
};

// Why a line of the file gave no contact, or what in it was not as it should be.
enum class CsvProblemKind {
    NoHeader,      // the file holds no field at all
    NoName,        // the row has none of the name columns
    NoNumber,      // a foreign row without any phone number
    UnclosedQuote  // a quoted field runs to the end of the file; what it holds is still taken
};

struct CsvProblem {
    std::size_t line = 0;  // from 1
    CsvProblemKind kind = CsvProblemKind::NoName;
};

struct CsvImport {
    std::vector<AddressBookEntry> contacts;
    std::vector<CsvProblem> problems;
};

// The file's bytes as UTF-8: a byte-order mark is dropped, UTF-16 text is converted, and text that is
// not UTF-8 is read as Latin-1, as the older managers write it.
[[nodiscard]] std::string DecodeCsvText(std::string_view bytes);

// Reads decoded text. Quoted fields may hold commas, line breaks and doubled quotes. A row can give up
// to one contact for each phone column of a foreign list; rows in the phone's own format give one.
[[nodiscard]] CsvImport ParseContactCsv(std::string_view text, const ImportOptions& options,
                                        std::int32_t defaultProxyIndex);

// The export text: the header, one CR LF-led line for each entry, and a closing CR LF. Names, URLs and
// speed dials are quoted, with their quotes doubled, so that they come back unchanged.
[[nodiscard]] std::string FormatContactCsv(std::span<const AddressBookEntry> entries);

// Imported numbers lose their dial characters ("-", "{", "}", ".", "(", ")", "+" and blanks); SIP URLs
// keep every character.
[[nodiscard]] std::string StripDialCharacters(std::string_view value);

// "sip:" + prefix + rest + postfix for a SIP URL, else prefix + text + postfix.
[[nodiscard]] std::string ApplyImportAffixes(std::string_view text, const ImportOptions& options);

}  // namespace ringwell
