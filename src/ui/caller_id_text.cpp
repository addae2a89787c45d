#include "ui/caller_id_text.h"

#include <array>

#include "core/text/ascii.h"

namespace ringwell {

std::string ShownAddress(std::string_view address) {
    for (const std::string_view scheme : std::array<std::string_view, 2>{"sip:", "sips:"}) {
        if (address.size() >= scheme.size() && EqualsNoCase(address.substr(0, scheme.size()), scheme))
            return std::string(address.substr(scheme.size()));
    }
    return std::string(address);
}

std::string CallerIdText(const CUiLineRecord& record, bool displayAfterAt) {
    std::string text = !record.remoteName.empty()
                           ? record.remoteName
                           : ShownAddress(record.remoteUri.empty() ? record.dialed : record.remoteUri);
    if (!displayAfterAt) text = text.substr(0, text.find('@'));
    return text;
}

}  // namespace ringwell
