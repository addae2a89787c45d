#include "web/url_for_log.h"

namespace ringwell {

std::string UrlForLog(std::string_view url) {
    std::string out;
    if (const auto colon = url.find("://"); colon != std::string_view::npos) {
        out.append(url.substr(0, colon + 3));
        url.remove_prefix(colon + 3);
    }
    std::string_view authority = url.substr(0, url.find_first_of("/?#"));
    // "user:password@host": everything up to the last "@" is credentials.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    out.append(authority);
    return out;
}

}  // namespace ringwell
