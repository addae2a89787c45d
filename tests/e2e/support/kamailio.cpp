#include "e2e/support/kamailio.h"

#include <poll.h>
#include <signal.h>

#include <fstream>
#include <sstream>

namespace ringwell::testing {
namespace {

constexpr auto kStatePollStep = std::chrono::milliseconds(50);

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The value after "Key: " on the line, or empty.
std::string FieldValue(const std::string& line, const std::string& key) {
    const auto at = line.find(key + ": ");
    if (at == std::string::npos) return {};
    return line.substr(at + key.size() + 2);
}

}  // namespace

Kamailio::Kamailio(const std::filesystem::path& folder, KamailioSettings settings)
    : folder_(folder), settings_(std::move(settings)) {}

std::string Kamailio::Config() const {
    std::ostringstream cfg;
    cfg << "#!KAMAILIO\n"
           "debug=2\nlog_stderror=yes\nfork=yes\nchildren=2\nauto_aliases=no\n"
           "listen=udp:"
        << settings_.address << ":5060\nalias=" << Quoted(settings_.domain) << "\n";
    for (const char* module : {"kex", "corex", "tm", "tmx", "sl", "rr", "pv", "maxfwd", "usrloc", "registrar",
                               "textops", "siputils", "xlog", "auth", "ctl"})
        cfg << "loadmodule \"" << module << ".so\"\n";
    cfg << "modparam(\"ctl\", \"binrpc\", " << Quoted("unix:" + (folder_ / "ctl").string()) << ")\n"
        << "modparam(\"usrloc\", \"db_mode\", 0)\n"
           "modparam(\"rr\", \"append_fromtag\", 1)\n"
           "modparam(\"registrar\", \"min_expires\", 10)\n"
           "modparam(\"registrar\", \"max_expires\", 3600)\n"
           "\n"
           "request_route {\n"
           "    if (!mf_process_maxfwd_header(\"10\")) { sl_send_reply(\"483\", \"Too Many Hops\"); exit; }\n"
           "    if (has_totag()) {\n"
           "        if (loose_route()) { xlog(\"L_NOTICE\", \"routed $rm within a dialog\\n\"); "
           "route(RELAY); }\n"
           "        if (is_method(\"ACK\")) { if (t_check_trans()) { t_relay(); } exit; }\n"
           "        sl_send_reply(\"404\", \"Not here\");\n"
           "        exit;\n"
           "    }\n"
           "    if (is_method(\"CANCEL\")) { if (t_check_trans()) { route(RELAY); } exit; }\n"
           "    if (!is_method(\"ACK\")) { t_check_trans(); }\n"
           "    route(AUTH);\n"
           "    remove_hf(\"Proxy-Authorization\");\n"
           "    remove_hf(\"Authorization\");\n"
           "    if (is_method(\"INVITE|SUBSCRIBE|REFER\")) { record_route(); }\n"
           "    if (is_method(\"INVITE\") && has_body(\"application/sdp\")) {\n"
           "        xlog(\"L_NOTICE\", \"offer of $fU with media at $(rb{line.sw,c=}) on "
           "$(rb{line.sw,m=})\\n\");\n"
           "    }\n"
           "    if (is_method(\"REGISTER\")) {\n"
           "        xlog(\"L_NOTICE\", \"registering $fU for $hdr(Expires) seconds\\n\");\n"
           "        if (!save(\"location\")) { sl_reply_error(); }\n"
           "        exit;\n"
           "    }\n"
           "    if ($rU == $null) { sl_send_reply(\"484\", \"Address Incomplete\"); exit; }\n"
           "    if (!lookup(\"location\")) { t_reply(\"404\", \"Not Found\"); exit; }\n"
           "    route(RELAY);\n"
           "}\n"
           "\n"
           "onreply_route {\n"
           "    if (has_body(\"application/sdp\")) {\n"
           "        xlog(\"L_NOTICE\", \"answer $rs of $tU with media at $(rb{line.sw,c=}) on "
           "$(rb{line.sw,m=})\\n\");\n"
           "    }\n"
           "}\n"
           "\n"
           "route[RELAY] {\n"
           "    if (!t_relay()) { sl_reply_error(); }\n"
           "    exit;\n"
           "}\n"
           "\n"
           "# The user table: the password of the authorization user, none for a stranger.\n"
           "route[AUTH] {\n"
           "    if (is_method(\"ACK|CANCEL|PRACK\")) { return; }\n"
           "    $var(pw) = \"\";\n";
    for (const auto& [user, password] : settings_.users)
        cfg << "    if ($au == " << Quoted(user) << ") { $var(pw) = " << Quoted(password) << "; }\n";
    const std::string realm = Quoted(settings_.domain);
    cfg << "    if ($var(pw) != \"\" && pv_auth_check(" << realm
        << ", \"$var(pw)\", \"0\", \"1\")) { return; }\n"
        << "    xlog(\"L_NOTICE\", \"challenged $rm of $fU with credentials of '$au'\\n\");\n"
        << "    if (is_method(\"REGISTER\")) { www_challenge(" << realm << ", \"0\"); }\n"
        << "    else { proxy_challenge(" << realm << ", \"0\"); }\n"
        << "    exit;\n"
           "}\n";
    return cfg.str();
}

bool Kamailio::Start() {
    failure_.clear();
    const auto config = folder_ / "kamailio.cfg";
    std::ofstream(config) << Config();
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"kamailio", "-DD", "-E", "-f", config.string(), "-Y", folder_.string(), "-P",
                                 (folder_ / "pid").string()});
    if (!process_->Started()) {
        failure_ = "kamailio is not installed";
        return false;
    }
    // The control socket answers once every child runs.
    const auto deadline = std::chrono::steady_clock::now() + kServerStartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_->Running()) {
            process_->Drain();
            failure_ = "kamailio ended:\n" + process_->Output();
            return false;
        }
        const auto answer =
            RunCommand({"kamcmd", "-s", "unix:" + (folder_ / "ctl").string(), "core.version"});
        if (answer.code == 0) return true;
        Pause();
    }
    process_->Drain();
    failure_ = "kamailio's control socket never answered:\n" + process_->Output();
    return false;
}

void Kamailio::Pause() {
    if (process_) process_->Drain();
    ::poll(nullptr, 0, static_cast<int>(kStatePollStep.count()));
}

bool Kamailio::WaitForLog(const std::string& text, std::chrono::milliseconds bound, std::size_t from) {
    return process_ && process_->WaitForOutput(text, bound, from);
}

void Kamailio::Stop() {
    if (process_) process_->Stop(SIGTERM);
}

std::vector<RegisteredContact> Kamailio::Contacts(const std::string& user) {
    std::vector<RegisteredContact> contacts;
    const auto dump = RunCommand({"kamcmd", "-s", "unix:" + (folder_ / "ctl").string(), "ul.dump"});
    if (dump.code != 0) return contacts;
    std::istringstream lines(dump.output);
    bool inUser = false;
    for (std::string line; std::getline(lines, line);) {
        if (const auto aor = FieldValue(line, "AoR"); !aor.empty()) inUser = aor == user;
        if (!inUser) continue;
        if (const auto address = FieldValue(line, "Address"); !address.empty())
            contacts.push_back({address, {}});
        if (const auto expires = FieldValue(line, "Expires"); !expires.empty() && !contacts.empty())
            contacts.back().expires = expires;
    }
    return contacts;
}

bool Kamailio::WaitForContacts(const std::string& user, std::size_t count, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (Contacts(user).size() != count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The registrar has no way to tell of a change, so its state is read again after a short step.
        Pause();
    }
    return true;
}

}  // namespace ringwell::testing
