#include "ui/dialogs/contact_csv.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

CsvImport Parse(std::string_view text, ImportOptions options = {}, std::int32_t proxy = 0) {
    return ParseContactCsv(text, options, proxy);
}

TEST(ContactCsv, ExportThenImportGivesTheSameEntries) {
    const std::vector<AddressBookEntry> entries = {
        {"Ann \"Annie\" Lee", "sip:ann@a-b.example.com", "1", 2, 3},
        {"Smith, John", "sip:john@example.com", "", 0, 0},
        {"Zoë Ødegård 山田", "sip:zoe@example.org", "#7", 1, 1},
        {"No Url", "", "", 3, 0},
    };
    const std::string text = FormatContactCsv(entries);
    EXPECT_TRUE(
        text.starts_with("Proxy ID,Name,SIP URL,Phone Type,Speed Dial\r\n3,\"Ann \"\"Annie\"\" Lee\","));
    const auto imported = Parse(text);
    EXPECT_EQ(imported.contacts, entries);
    EXPECT_TRUE(imported.problems.empty());
    // The same through a byte-order mark and in either name order.
    EXPECT_EQ(Parse(DecodeCsvText("\xEF\xBB\xBF" + text), {"", "", NameOrder::LastFirst}).contacts, entries);
}

TEST(ContactCsv, AnEmptyBookExportsTheHeaderAndOneLineBreak) {
    EXPECT_EQ(FormatContactCsv({}), "Proxy ID,Name,SIP URL,Phone Type,Speed Dial\r\n");
    EXPECT_TRUE(Parse(FormatContactCsv({})).contacts.empty());
}

TEST(ContactCsv, OwnFormatRowsTakeTheirFieldsAsTheyStand) {
    const auto result = Parse(
        "\r\n\r\nproxy id,NAME,Sip Url,phone type,speed dial\r\n"
        "1,\"Ann\",\"\",x,\"\"\r\n"
        "\r\n"
        "  2 ,  \"Bo\"  ,\"sip:bo@h\",5,\"9\"\r\n"
        "7,\"Cy\",\"sip:cy@h\"\r\n",
        {"8", "", NameOrder::FirstLast});
    ASSERT_EQ(result.contacts.size(), 3U);
    // An empty URL still gives a contact; the prefix is applied to it all the same.
    EXPECT_EQ(result.contacts[0], (AddressBookEntry{"Ann", "8", "", 0, 1}));
    // "2 " is not a number: proxy 0.
    EXPECT_EQ(result.contacts[1], (AddressBookEntry{"Bo", "sip:8bo@h", "9", 5, 0}));
    EXPECT_EQ(result.contacts[2], (AddressBookEntry{"Cy", "sip:8cy@h", "", 0, 7}));
}

TEST(ContactCsv, ForeignRowsGiveAContactForEachPhoneColumn) {
    const std::string header =
        "Title,First Name,Middle Name,Last Name,Home Phone,Mobile Phone,Business Phone,Pager,E-mail "
        "Address\n";
    const struct {
        const char* row;
        ImportOptions options;
        std::vector<AddressBookEntry> contacts;
    } cases[] = {
        {",Ann,,Smith,(555) 123-4567,,,,",
         {"9", "", NameOrder::FirstLast},
         {{"Ann Smith", "95551234567", "", 1, 4}}},
        {",Ann,,Smith,,sip:bob,,,",
         {"", "@x", NameOrder::LastFirst},
         {{"Smith, Ann", "sip:bob@x", "", 2, 4}}},
        {",,,Smith,,,+1.555.000,,", {"", "", NameOrder::LastFirst}, {{"Smith,", "1555000", "", 0, 4}}},
        // A SIP URL keeps its dots and hyphens; a number loses them.
        {"Dr,Bo,Q,Ek,{555}.1,sip:bob@a-b.com,,55-5,",
         {},
         {{"Dr Bo Q Ek", "5551", "", 1, 4},
          {"Dr Bo Q Ek", "sip:bob@a-b.com", "", 2, 4},
          {"Dr Bo Q Ek", "555", "", 5, 4}}},
        {",Cy,,,,bob@a-b.com,,,", {}, {{"Cy", "bob@a-b.com", "", 2, 4}}},
    };
    for (const auto& c : cases) {
        const auto result = Parse(header + c.row, c.options, 4);
        EXPECT_EQ(result.contacts, c.contacts) << c.row;
        EXPECT_TRUE(result.problems.empty()) << c.row;
    }
}

TEST(ContactCsv, MalformedLinesAreReportedAndTheRestImported) {
    const auto result = Parse(
        "First Name,Last Name,Home Phone\n"
        ",,5551\n"              // line 2: no name
        "Ann,Lee,\n"            // line 3: no number
        "Bo,Ek,5552,extra\n"    // a field beyond the header is ignored
        "\"Cy\"x,,5553\n"       // text after a closing quote replaces the quoted field
        "\"Dee\nEve\",,5554\n"  // a quoted line break belongs to the field
        "\"Fay,,5555");         // line 8: the quote runs to the end of the file
    const std::vector<AddressBookEntry> expected = {
        {"Bo Ek", "5552", "", 1, 0}, {"x", "5553", "", 1, 0}, {"Dee\nEve", "5554", "", 1, 0}};
    EXPECT_EQ(result.contacts, expected);
    const struct {
        std::size_t line;
        CsvProblemKind kind;
    } problems[] = {{2, CsvProblemKind::NoName},
                    {3, CsvProblemKind::NoNumber},
                    {8, CsvProblemKind::UnclosedQuote},
                    {8, CsvProblemKind::NoNumber}};
    ASSERT_EQ(result.problems.size(), std::size(problems));
    for (std::size_t i = 0; i < std::size(problems); ++i) {
        EXPECT_EQ(result.problems[i].line, problems[i].line) << i;
        EXPECT_EQ(result.problems[i].kind, problems[i].kind) << i;
    }
}

TEST(ContactCsv, AFileWithoutFieldsSaysSo) {
    for (const char* text : {"", " \r\n\t\n", ",,,\r\n"}) {
        const auto result = Parse(text);
        EXPECT_TRUE(result.contacts.empty());
        ASSERT_EQ(result.problems.size(), 1U) << text;
        EXPECT_EQ(result.problems[0].kind, CsvProblemKind::NoHeader);
    }
}

TEST(ContactCsv, ForeignEncodingsDecodeToUtf8) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xEF\xBB\xBFName", "Name"},
        {std::string("\xFF\xFEN\0a\0\xEB\0", 8), "Na\xC3\xAB"},
        {std::string("\xFE\xFF\0N\xD8\x3D\xDE\x00", 8), "N\xF0\x9F\x98\x80"},
        {"Zo\xEB", "Zo\xC3\xAB"},  // Latin-1
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeCsvText(c.bytes), c.text);
}

}  // namespace
}  // namespace ringwell
