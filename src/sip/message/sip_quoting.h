// Quoted strings of SIP header values: read once with their escapes undone, written with CR and LF never
// reaching the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"
#include "sip/message/sip_text_reader.h"

namespace ringwell {

// The text as a token when it is plain qdtext, else between double quotes with a backslash before every byte
// that is not qdtext. Empty texts and forced ones are always quoted. CR, LF and NUL are dropped first: a
// header value must never end its line early.
CVsString QuoteIfNeeded(std::string_view text, bool forceQuotes = false);
void AppendQuotedIfNeeded(std::string& out, std::string_view text, bool forceQuotes = false);

// A parameter value: bare when it is a token, else quoted, since a bare value ends at the first separator.
void AppendTokenOrQuoted(std::string& out, std::string_view text);

// A byte that is neither a token byte nor a blank, so the name cannot go out unquoted.
bool DisplayNameNeedsQuotes(std::string_view name);

// Appends the text without CR, LF and NUL, for values written as they are.
void AppendLineSafe(std::string& out, std::string_view text);

// Reads a quoted string at the reader (which must stand on its opening quote) and advances past the closing
// one; quoted pairs give the byte after the backslash. Nothing when the string is not closed or holds a byte
// that belongs in no quoted string.
std::optional<std::string> ReadQuotedString(SipTextReader& in);

// A value that is one quoted string as a whole loses its quotes and escapes; any other value stays as it is.
std::string UnquoteWholeValue(std::string_view value);

}  // namespace ringwell
