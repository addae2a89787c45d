// The form in which a URL may appear in the log: its scheme and host only. The web services carry user
// names, passwords, cookies and session ids in the credentials, the path and the query, and none of those
// may reach the log.
#pragma once

#include <string>
#include <string_view>

namespace ringwell {

[[nodiscard]] std::string UrlForLog(std::string_view url);

}  // namespace ringwell
