// Which configured account a request that opens a dialog is for: by the names and hosts it is addressed
// to, and failing that by the proxy it came from.
#pragma once

#include <cstdint>

#include "net/inet_address.h"
#include "sip/message/contact_binding.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class CSipProtocolManager;

// The account slot, or -1. `byName` tells whether a name matched rather than the source address.
[[nodiscard]] std::int32_t MatchIncomingAccount(CSipProtocolManager& manager, const CVsInetAddress& source,
                                                const CContactBinding& to, const CSipUri& requestUri,
                                                bool* byName);

}  // namespace ringwell
