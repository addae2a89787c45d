#include "web/web_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "web/url_for_log.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

TEST(WebForm, EncodesEveryByteThatCouldEndOrAddAField) {
    EXPECT_EQ(EncodeFormValue("Az09-_.~"), "Az09-_.~");
    EXPECT_EQ(EncodeFormValue("a b&c=d+e%f?g#h"), "a%20b%26c%3Dd%2Be%25f%3Fg%23h");
    EXPECT_EQ(EncodeFormValue("\xC3\xA9\n"), "%C3%A9%0A");
    EXPECT_EQ(EncodeFormValue(""), "");
}

TEST(WebForm, RelocatesTheQueryIntoThePostBody) {
    const PostTarget moved = RelocateQuery("https://h/create?lang=en&x=1", "&a=1");
    EXPECT_EQ(moved.url, "https://h/create");
    EXPECT_EQ(moved.body, "&lang=en&x=1&a=1");
    const PostTarget kept = RelocateQuery("https://h/create", "&a=1");
    EXPECT_EQ(kept.url, "https://h/create");
    EXPECT_EQ(kept.body, "&a=1");
}

TEST(WebForm, SplitsFullNames) {
    const struct {
        const char* full;
        const char* first;
        const char* last;
    } cases[] = {
        {"Smith, John", "John", "Smith"},
        {"  John  Paul  Jones \t", "John Paul", "Jones"},
        {"Cher", "Cher", ""},
        {"van  der Berg ,  Anna  Maria", "Anna Maria", "van der Berg"},
        {"\n", "", ""},
    };
    for (const auto& c : cases) {
        const NameParts parts = SplitFullName(c.full);
        EXPECT_EQ(parts.first, c.first) << c.full;
        EXPECT_EQ(parts.last, c.last) << c.full;
    }
}

TEST(UrlForLog, KeepsOnlySchemeAndHost) {
    EXPECT_EQ(UrlForLog("https://user:secret@login.example:8443/path/secret?Password=secret#x"),
              "https://login.example:8443");
    EXPECT_EQ(UrlForLog("http://h?Password=secret"), "http://h");
    EXPECT_EQ(UrlForLog("h/secret"), "h");
}

TEST(WebLink, OpensOnlyWebPages) {
    for (const char* good : {"http://example.com", "HTTPS://example.com/a?b=c#d", "https://h:8080/"})
        EXPECT_TRUE(IsWebLink(good)) << good;
    for (const char* bad :
         {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "http://", "https:///path",
          "http://h/a b", "http://h/\n--help", "-e http://h", "mailto:a@b", "smb://h/share", ""})
        EXPECT_FALSE(IsWebLink(bad)) << bad;
}

TEST(WebLink, HelpFilesOnlyFromTheGivenFolders) {
    const auto root =
        std::filesystem::temp_directory_path() / ("web_link_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "program");
    std::filesystem::create_directories(root / "elsewhere");
    std::ofstream(root / "program" / "help.html") << "help";
    std::ofstream(root / "elsewhere" / "other.html") << "other";
    std::filesystem::create_symlink(root / "elsewhere" / "other.html", root / "program" / "link.html");
    const std::vector<std::filesystem::path> folders = {root / "program"};

    EXPECT_TRUE(IsFileInFolders(root / "program" / "help.html", folders));
    EXPECT_FALSE(IsFileInFolders(root / "program" / ".." / "elsewhere" / "other.html", folders));
    EXPECT_FALSE(IsFileInFolders(root / "program" / "link.html", folders)) << "a link out of the folder";
    EXPECT_FALSE(IsFileInFolders(root / "program" / "missing.html", folders));
    EXPECT_FALSE(IsFileInFolders(root / "program", folders)) << "a folder is no help file";
    std::filesystem::remove_all(root);
}

TEST(WebLink, ReplyLinksLoseEveryMacroThatGivesASecret) {
    const struct {
        const char* link;
        const char* stripped;
    } cases[] = {
        {"https://h/?u=$string:general:Username$&l=$language$&n=$NAT$",
         "https://h/?u=$string:general:Username$&l=$language$&n=$NAT$"},
        {"https://h/?p=$password:general:Password$", "https://h/?p="},
        {"https://h/?p=$string:general:Password$&q=$string:burrow:BurrowPassword$", "https://h/?p=&q="},
        {"https://h/?c=$cookies$&d=$string:cookies:cookie1$", "https://h/?c=&d="},
        {"https://h/?s=$dword:custom_login:SessionTimeout$", "https://h/?s="},
        // Taking one out must not join the rest into another.
        {"https://h/?p=$pass$cookies$word:general:Password$", "https://h/?p="},
        {"https://h/?p=$str$cookies$ing:general:Password$&q=1", "https://h/?p=&q=1"},
        {"https://h/$string:unclosed", "https://h/$string:unclosed"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripSecretMacros(c.link), c.stripped) << c.link;
}

}  // namespace
}  // namespace ringwell
