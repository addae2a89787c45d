// A change of the settings, whatever made it (the proxy sheet, a provider's reply, the skin's commands),
// reaches every manager that keeps some of them: each is asked, on its own thread, to read them again.
#pragma once

namespace ringwell {

// Queues the reload to the SIP manager (its settings and accounts), the tunnel (its server, its use and
// the STUN servers), the audio manager and the RTP manager, each found by its published name; a manager
// that is not running is passed over. Returns at once, from any thread.
void ReloadManagersSettings();

}  // namespace ringwell
