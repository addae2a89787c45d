#include "voicemsg/parlo_item.h"

#include <filesystem>
#include <system_error>

namespace ringwell {

void ParloItem::Abort() {
    decoder.reset();
    frame.clear();
    const bool wasWriting = file != nullptr;
    file.reset();
    // A complete item's path is its cached file, which stays.
    if (!path.empty() && (wasWriting || !IsComplete())) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    received = 0;
}

}  // namespace ringwell
