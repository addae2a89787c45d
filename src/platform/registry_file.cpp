#include "platform/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "platform/atomic_file.h"

namespace ringwell::platform {
namespace {

constexpr std::string_view kFormatLine = "ringwell registry 1";
constexpr mode_t kFileMode = 0600;

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Is `key` the same key as `ancestor` or one below it?
bool IsWithin(std::string_view key, std::string_view ancestor) {
    if (ancestor.empty()) return true;
    return EqualNoCase(key, ancestor) ||
           (StartsWithNoCase(key, ancestor) && key.size() > ancestor.size() && key[ancestor.size()] == '/');
}

// The length of the valid UTF-8 character at the start of `text`, or 0 when it is not one.
std::size_t Utf8CharLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07u;
    } else
        return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Escapes for a quoted text (`closing` = '"') or a key between brackets (`closing` = ']').
void AppendEscaped(std::string& out, std::string_view text, char closing) {
    while (!text.empty()) {
        const char c = text[0];
        const std::size_t length = Utf8CharLength(text);
        if (length > 1) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == closing)
            out += closing == '"' ? "\\\"" : "\\x5d";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (length == 0 || byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            AppendHexByte(out, byte);
        } else {
            out += c;
        }
        text.remove_prefix(1);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads escaped text up to the unescaped `closing` byte and consumes it.
std::optional<std::string> TakeEscaped(std::string_view& in, char closing) {
    std::string text;
    while (!in.empty()) {
        const char c = in[0];
        in.remove_prefix(1);
        if (c == closing) return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (in.empty()) return std::nullopt;
        const char escape = in[0];
        in.remove_prefix(1);
        switch (escape) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'x': {
                if (in.size() < 2 || HexValue(in[0]) < 0 || HexValue(in[1]) < 0) return std::nullopt;
                text += static_cast<char>(HexValue(in[0]) * 16 + HexValue(in[1]));
                in.remove_prefix(2);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

void SkipBlanks(std::string_view& in) {
    while (!in.empty() && (in[0] == ' ' || in[0] == '\t')) in.remove_prefix(1);
}

bool TakeWord(std::string_view& in, std::string_view word) {
    SkipBlanks(in);
    if (in.substr(0, word.size()) != word) return false;
    in.remove_prefix(word.size());
    return true;
}

std::optional<RegistryValue> ParseData(std::string_view in, std::string* why) {
    auto refuse = [why](const char* reason) -> std::optional<RegistryValue> {
        if (why) *why = reason;
        return std::nullopt;
    };
    SkipBlanks(in);
    const auto space = in.find_first_of(" \t");
    const auto type = in.substr(0, space);
    in.remove_prefix(type.size());
    SkipBlanks(in);
    if (type == "dword") {
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(in.data(), in.data() + in.size(), number);
        if (error != std::errc() || in.empty() || in[0] == '-') return refuse("dword is not a 32-bit number");
        in.remove_prefix(static_cast<std::size_t>(end - in.data()));
        SkipBlanks(in);
        if (!in.empty()) return refuse("text after a dword");
        return RegistryValue::Dword(number);
    }
    if (type == "string" || type == "expand-string") {
        if (!TakeWord(in, "\"")) return refuse("string data is not quoted");
        auto text = TakeEscaped(in, '"');
        if (!text) return refuse("unterminated or badly escaped string");
        SkipBlanks(in);
        if (!in.empty()) return refuse("text after a string");
        return RegistryValue::String(std::move(*text),
                                     type == "string" ? RegistryType::String : RegistryType::ExpandString);
    }
    if (type == "binary") {
        while (!in.empty() && (in.back() == ' ' || in.back() == '\t')) in.remove_suffix(1);
        if (in.size() % 2 != 0) return refuse("binary data has an odd number of hex digits");
        std::vector<std::uint8_t> bytes;
        bytes.reserve(in.size() / 2);
        for (std::size_t i = 0; i < in.size(); i += 2) {
            const int high = HexValue(in[i]);
            const int low = HexValue(in[i + 1]);
            if (high < 0 || low < 0) return refuse("binary data is not hex");
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        return RegistryValue::Binary(std::move(bytes));
    }
    return refuse("unknown value type");
}

const char* TypeName(RegistryType type) {
    switch (type) {
        case RegistryType::String:
            return "string";
        case RegistryType::ExpandString:
            return "expand-string";
        case RegistryType::Binary:
            return "binary";
        case RegistryType::Dword:
            return "dword";
    }
    return "string";
}

// A lock on "<file>.lock" held for as long as the object lives; it excludes writers in this process and in
// any other one.
class WriterLock {
  public:
    explicit WriterLock(const std::filesystem::path& file) {
        auto lockPath = file;
        lockPath += ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd_ < 0) {
            error_ = {errno, std::generic_category()};
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = {errno, std::generic_category()};
            return;
        }
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    [[nodiscard]] std::error_code error() const { return error_; }

  private:
    int fd_ = -1;
    std::error_code error_;
};

std::filesystem::path AsidePath(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    auto aside = file;
    aside += ".unreadable-";
    aside += stamp;
    // Never overwrite an earlier file kept aside in the same second.
    for (int n = 1; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += ".unreadable-";
        aside += stamp;
        aside += "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

RegistryValue RegistryValue::Dword(std::uint32_t number) {
    RegistryValue value;
    value.type = RegistryType::Dword;
    value.number = number;
    return value;
}

RegistryValue RegistryValue::String(std::string text, RegistryType type) {
    RegistryValue value;
    value.type = type;
    value.text = std::move(text);
    return value;
}

RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
    RegistryValue value;
    value.type = RegistryType::Binary;
    value.bytes = std::move(bytes);
    return value;
}

std::string RegistryFile::NormalizeKey(std::string_view key) {
    std::string normal;
    while (!key.empty()) {
        const auto end = key.find_first_of("/\\");
        const auto name = key.substr(0, end);
        if (!name.empty()) {
            if (!normal.empty()) normal += '/';
            normal.append(name);
        }
        if (end == std::string_view::npos) break;
        key.remove_prefix(end + 1);
    }
    return normal;
}

const RegistryEntry* RegistryFile::Key::Find(std::string_view name) const {
    const auto found = byName.find(FoldCase(name));
    return found == byName.end() ? nullptr : &values[found->second];
}

RegistryEntry* RegistryFile::Key::Find(std::string_view name) {
    const auto found = byName.find(FoldCase(name));
    return found == byName.end() ? nullptr : &values[found->second];
}

void RegistryFile::Key::Add(std::string name, RegistryValue value) {
    byName.emplace(FoldCase(name), values.size());
    values.push_back(RegistryEntry{std::move(name), std::move(value)});
}

bool RegistryFile::Key::Remove(std::string_view name) {
    const auto found = byName.find(FoldCase(name));
    if (found == byName.end()) return false;
    const std::size_t at = found->second;
    byName.erase(found);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [folded, position] : byName) {
        if (position > at) --position;
    }
    return true;
}

RegistryFile::Key* RegistryFile::FindKey(std::string_view normalizedKey) {
    for (auto& key : keys_) {
        if (EqualNoCase(key.path, normalizedKey)) return &key;
    }
    return nullptr;
}

const RegistryFile::Key* RegistryFile::FindKey(std::string_view normalizedKey) const {
    return const_cast<RegistryFile*>(this)->FindKey(normalizedKey);  // NOLINT: one search for both
}

const RegistryValue* RegistryFile::Find(std::string_view key, std::string_view name) const {
    const Key* found = FindKey(NormalizeKey(key));
    if (!found) return nullptr;
    const RegistryEntry* entry = found->Find(name);
    return entry ? &entry->value : nullptr;
}

void RegistryFile::CreateKey(std::string_view key) {
    auto normal = NormalizeKey(key);
    if (!FindKey(normal)) keys_.push_back(Key{std::move(normal), {}, {}});
}

void RegistryFile::Set(std::string_view key, std::string_view name, RegistryValue value) {
    CreateKey(key);
    Key* found = FindKey(NormalizeKey(key));
    if (RegistryEntry* entry = found->Find(name)) {
        entry->value = std::move(value);
        return;
    }
    found->Add(std::string(name), std::move(value));
}

bool RegistryFile::Remove(std::string_view key, std::string_view name) {
    Key* found = FindKey(NormalizeKey(key));
    return found && found->Remove(name);
}

bool RegistryFile::KeyExists(std::string_view key) const {
    const auto normal = NormalizeKey(key);
    return std::any_of(keys_.begin(), keys_.end(), [&](const Key& k) { return IsWithin(k.path, normal); });
}

bool RegistryFile::RemoveKey(std::string_view key) {
    const auto normal = NormalizeKey(key);
    if (normal.empty()) return false;  // the root itself is not a key that can go
    const auto before = keys_.size();
    std::erase_if(keys_, [&](const Key& k) { return IsWithin(k.path, normal); });
    return keys_.size() != before;
}

std::optional<std::vector<RegistryEntry>> RegistryFile::Values(std::string_view key) const {
    if (!KeyExists(key)) return std::nullopt;
    const Key* found = FindKey(NormalizeKey(key));
    return found ? found->values : std::vector<RegistryEntry>{};
}

std::string RegistryFile::Serialize() const {
    std::string out(kFormatLine);
    out += '\n';
    for (const auto& key : keys_) {
        out += '[';
        AppendEscaped(out, key.path, ']');
        out += "]\n";
        for (const auto& entry : key.values) {
            out += '"';
            AppendEscaped(out, entry.name, '"');
            out += "\" = ";
            out += TypeName(entry.value.type);
            switch (entry.value.type) {
                case RegistryType::Dword:
                    out += ' ';
                    out += std::to_string(entry.value.number);
                    break;
                case RegistryType::Binary:
                    if (!entry.value.bytes.empty()) out += ' ';
                    for (const auto byte : entry.value.bytes) AppendHexByte(out, byte);
                    break;
                case RegistryType::String:
                case RegistryType::ExpandString:
                    out += " \"";
                    AppendEscaped(out, entry.value.text, '"');
                    out += '"';
                    break;
            }
            out += '\n';
        }
    }
    return out;
}

bool RegistryFile::Parse(std::string_view text, std::string* why) {
    keys_.clear();
    auto refuse = [&](const std::string& reason, std::size_t line) {
        if (why) *why = "line " + std::to_string(line) + ": " + reason;
        keys_.clear();
        return false;
    };
    std::size_t lineNumber = 0;
    Key* current = nullptr;
    bool sawFormat = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!sawFormat) {
            if (line != kFormatLine) return refuse("not a registry file of this format", lineNumber);
            sawFormat = true;
            continue;
        }
        SkipBlanks(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            line.remove_prefix(1);
            auto path = TakeEscaped(line, ']');
            SkipBlanks(line);
            if (!path || !line.empty()) return refuse("badly formed key", lineNumber);
            auto normal = NormalizeKey(*path);
            if (FindKey(normal)) return refuse("key given twice", lineNumber);
            keys_.push_back(Key{std::move(normal), {}, {}});
            current = &keys_.back();
            continue;
        }
        if (!current) return refuse("value before any key", lineNumber);
        if (line[0] != '"') return refuse("value name is not quoted", lineNumber);
        line.remove_prefix(1);
        auto name = TakeEscaped(line, '"');
        if (!name) return refuse("badly formed value name", lineNumber);
        if (!TakeWord(line, "=")) return refuse("no '=' after the value name", lineNumber);
        std::string reason;
        auto value = ParseData(line, &reason);
        if (!value) return refuse(reason, lineNumber);
        if (current->Find(*name)) return refuse("value given twice", lineNumber);
        current->Add(std::move(*name), std::move(*value));
    }
    if (!sawFormat) return refuse("empty file", lineNumber);
    return true;
}

RegistryFile::LoadStatus RegistryFile::LoadLocked(bool mayMoveAside) {
    keys_.clear();
    keptAside_.clear();
    error_.clear();
    std::error_code error;
    auto text = ReadFile(path_, error);
    if (!text) {
        if (error == std::errc::no_such_file_or_directory) return LoadStatus::Missing;
        error_ = error;
        return LoadStatus::Failed;
    }
    if (Parse(*text)) return LoadStatus::Loaded;
    if (!mayMoveAside) return LoadStatus::KeptAside;  // the caller retries under the lock
    auto aside = AsidePath(path_);
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        error_ = {errno, std::generic_category()};
        return LoadStatus::Failed;
    }
    keptAside_ = std::move(aside);
    return LoadStatus::KeptAside;
}

RegistryFile::LoadStatus RegistryFile::Load() {
    const auto status = LoadLocked(false);
    if (status != LoadStatus::KeptAside) return status;
    // Only a writer may move the file: another writer may have replaced it with a good one meanwhile.
    WriterLock lock(path_);
    if (lock.error()) {
        keys_.clear();
        error_ = lock.error();
        return LoadStatus::Failed;
    }
    return LoadLocked(true);
}

std::error_code RegistryFile::Modify(const std::function<bool(RegistryFile&)>& change) {
    WriterLock lock(path_);
    if (lock.error()) return error_ = lock.error();
    if (LoadLocked(true) == LoadStatus::Failed) return error_;
    if (!change(*this)) return {};
    error_ = ReplaceFile(path_, Serialize(), kFileMode);
    return error_;
}

}  // namespace ringwell::platform
