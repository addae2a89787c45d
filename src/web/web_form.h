// How the web requests put their fields together: form values percent-encoded, a URL's query moved into a
// POST body, and a full name split into first and last name the way the provider's forms expect.
#pragma once

#include <string>
#include <string_view>

namespace ringwell {

// Letters, digits and - _ . ~ stay; every other byte becomes "%" and two upper-case hex digits, so a
// value can never add a field or end one.
[[nodiscard]] std::string EncodeFormValue(std::string_view value);

struct PostTarget {
    std::string url;
    std::string body;
};

// A URL with a "?" is posted to what stands before it, with a body of "&", the query and the form; a URL
// without one is posted as it is, with the form as the body.
[[nodiscard]] PostTarget RelocateQuery(std::string_view url, std::string_view form);

struct NameParts {
    std::string first;
    std::string last;
};

// "Last, First" and "First Middle Last" both give their parts; a single word is the first name. Blanks,
// tabs and line ends at the ends are trimmed and doubled blanks collapsed, in the whole and in each part.
[[nodiscard]] NameParts SplitFullName(std::string_view fullName);

}  // namespace ringwell
