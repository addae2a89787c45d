#include "ui/dialogs/contact_csv.h"

#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr std::string_view kTrimSet = " \n\t";
constexpr std::string_view kDialCharacters = "-{}.()+ ";
constexpr std::string_view kSipScheme = "sip:";
constexpr std::string_view kSecureSipScheme = "sips:";

// The header names of a foreign list, lower-cased as they are matched.
constexpr std::string_view kTitle = "title";
constexpr std::string_view kFirstName = "first name";
constexpr std::string_view kMiddleName = "middle name";
constexpr std::string_view kLastName = "last name";
constexpr std::string_view kName = "name";
constexpr std::string_view kProxyId = "proxy id";
constexpr std::string_view kSipUrl = "sip url";
constexpr std::string_view kPhoneType = "phone type";
constexpr std::string_view kSpeedDial = "speed dial";

struct PhoneColumn {
    std::string_view header;
    std::uint32_t type;
};

// In the order they are tried, with the phone type each contact gets.
constexpr std::array<PhoneColumn, 16> kPhoneColumns = {{
    {"home phone", 1},
    {"home phone2", 1},
    {"business phone", 0},
    {"business phone2", 0},
    {"mobile phone", 2},
    {"mobile phone2", 2},
    {"phone", 1},
    {"residential phone", 1},
    {"assistant's phone", 0},
    {"car phone", 2},
    {"company main phone", 3},
    {"other phone", 1},
    {"pager", 5},
    {"primary phone", 3},
    {"radio phone", 2},
    {"tty/tdd phone", 2},
}};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = ToLowerAscii(c);
    return lowered;
}

std::string_view Trimmed(std::string_view text, std::string_view set = kTrimSet) {
    const auto first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// An unsigned 32-bit decimal number, or 0 when the text is not one.
std::uint32_t ParseUnsigned(std::string_view text) {
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigitAscii(c)) return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

bool IsSipAddress(std::string_view value) {
    const auto text = Trimmed(value);
    return StartsWithNoCase(text, kSipScheme) || StartsWithNoCase(text, kSecureSipScheme) ||
           text.find('@') != std::string_view::npos;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<std::uint32_t>((a << 8) | b)
                         : static_cast<std::uint32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t first = unit(i);
        if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t second = unit(i + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first < 0xE000 ? kReplacement : first);
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        std::uint32_t code = lead & (0x7FU >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3FU);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        i += length;
    }
    return true;
}

// One pass over the text, a line at a time, with the header of the first line that holds a field.
class CsvReader {
  public:
    CsvReader(std::string_view text, const ImportOptions& options, std::int32_t defaultProxyIndex)
        : text_(text), options_(options), defaultProxy_(defaultProxyIndex) {}

    CsvImport Run() {
        bool sawHeader = false;
        while (true) {
            while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsBreak(text_[pos_]))) ++pos_;
            if (pos_ >= text_.size()) break;
            const std::size_t line = LineAt(pos_);
            auto fields = ReadLine();
            if (fields.empty()) continue;
            if (!sawHeader) {
                for (const auto& [column, name] : fields) header_[Lowered(Trimmed(name, " \t"))] = column;
                sawHeader = true;
                continue;
            }
            BuildContacts(fields, line);
        }
        if (!sawHeader) result_.problems.push_back({1, CsvProblemKind::NoHeader});
        return std::move(result_);
    }

  private:
    using Row = std::map<std::size_t, std::string>;

    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static bool IsBreak(char c) { return c == '\r' || c == '\n'; }

    // Line numbers count LF, CR LF and a lone CR alike.
    std::size_t LineAt(std::size_t offset) {
        for (; counted_ < offset; ++counted_) {
            const char c = text_[counted_];
            if (c == '\n' || (c == '\r' && (counted_ + 1 >= text_.size() || text_[counted_ + 1] != '\n')))
                ++line_;
        }
        return line_;
    }

    Row ReadLine() {
        Row fields;
        std::size_t column = 0;
        while (true) {
            while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
            if (pos_ >= text_.size() || IsBreak(text_[pos_])) break;
            if (text_[pos_] == ',') {
                ++column;
                ++pos_;
                continue;
            }
            std::string value = text_[pos_] == '"' ? ReadQuoted() : ReadPlain();
            // A second field in one column, as after text that follows a closing quote, replaces the first.
            if (!value.empty()) fields[column] = std::move(value);
        }
        return fields;
    }

    std::string ReadQuoted() {
        const std::size_t start = pos_++;
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c != '"') {
                value += c;
            } else if (pos_ < text_.size() && text_[pos_] == '"') {
                value += '"';
                ++pos_;
            } else {
                return value;
            }
        }
        result_.problems.push_back({LineAt(start), CsvProblemKind::UnclosedQuote});
        return value;
    }

    std::string ReadPlain() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && !IsBreak(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::optional<std::string_view> Value(const Row& row, std::string_view header) const {
        const auto column = header_.find(std::string(header));
        if (column == header_.end()) return std::nullopt;
        const auto cell = row.find(column->second);
        if (cell == row.end()) return std::nullopt;
        return std::string_view(cell->second);
    }

    std::string BuildName(const Row& row) const {
        std::string name;
        auto add = [&](std::string_view header, std::string_view separator) {
            if (const auto part = Value(row, header)) {
                name += *part;
                name += separator;
            }
        };
        if (options_.nameOrder == NameOrder::LastFirst) {
            add(kLastName, ", ");
            for (const auto header : {kTitle, kFirstName, kMiddleName, kName}) add(header, " ");
        } else {
            for (const auto header : {kTitle, kFirstName, kMiddleName, kLastName, kName}) {
                if (const auto part = Value(row, header)) {
                    if (!name.empty()) name += ' ';
                    name += *part;
                }
            }
        }
        return std::string(Trimmed(name));
    }

    void BuildContacts(const Row& row, std::size_t line) {
        const std::string name = BuildName(row);
        if (name.empty()) {
            result_.problems.push_back({line, CsvProblemKind::NoName});
            return;
        }
        if (const auto proxy = Value(row, kProxyId)) {
            AddressBookEntry entry;
            entry.name = name;
            entry.proxyIndex = static_cast<std::int32_t>(ParseUnsigned(*proxy));
            entry.sipUrl = Trimmed(ApplyImportAffixes(Value(row, kSipUrl).value_or(""), options_));
            entry.type = ParseUnsigned(Value(row, kPhoneType).value_or(""));
            entry.speedDial = Value(row, kSpeedDial).value_or("");
            result_.contacts.push_back(std::move(entry));
            return;
        }
        bool any = false;
        for (const PhoneColumn& column : kPhoneColumns) {
            const auto value = Value(row, column.header);
            if (!value) continue;
            const std::string number =
                IsSipAddress(*value) ? std::string(*value) : StripDialCharacters(*value);
            std::string sipUrl(Trimmed(ApplyImportAffixes(number, options_)));
            if (sipUrl.empty()) continue;
            result_.contacts.push_back({name, std::move(sipUrl), "", column.type, defaultProxy_});
            any = true;
        }
        if (!any) result_.problems.push_back({line, CsvProblemKind::NoNumber});
    }

    std::string_view text_;
    const ImportOptions& options_;
    std::int32_t defaultProxy_;
    std::size_t pos_ = 0;
    std::size_t counted_ = 0;
    std::size_t line_ = 1;
    std::unordered_map<std::string, std::size_t> header_;
    CsvImport result_;
};

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string DecodeCsvText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE"))
        return FromUtf16(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF"))
        return FromUtf16(bytes.substr(2), true);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

CsvImport ParseContactCsv(std::string_view text, const ImportOptions& options,
                          std::int32_t defaultProxyIndex) {
    return CsvReader(text, options, defaultProxyIndex).Run();
}

std::string FormatContactCsv(std::span<const AddressBookEntry> entries) {
    std::string out(kContactCsvHeader);
    for (const AddressBookEntry& entry : entries) {
        out += "\r\n";
        out += std::to_string(entry.proxyIndex);
        out += ',';
        AppendQuoted(out, entry.name);
        out += ',';
        AppendQuoted(out, entry.sipUrl);
        out += ',';
        out += std::to_string(entry.type);
        out += ',';
        AppendQuoted(out, entry.speedDial);
    }
    out += "\r\n";
    return out;
}

std::string StripDialCharacters(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (kDialCharacters.find(c) == std::string_view::npos) out += c;
    }
    return out;
}

std::string ApplyImportAffixes(std::string_view text, const ImportOptions& options) {
    if (StartsWithNoCase(text, kSipScheme)) {
        return std::string(kSipScheme) + options.prefix + std::string(text.substr(kSipScheme.size())) +
               options.postfix;
    }
    return options.prefix + std::string(text) + options.postfix;
}

}  // namespace ringwell
