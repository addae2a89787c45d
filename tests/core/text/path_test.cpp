#include "core/text/path.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(Path, NormalisesToOneCanonicalForm) {
    struct Case {
        const char* path;
        bool lowerCase;
        const char* expected;
    };
    const Case cases[] = {
        {"/Dir/./File.TXT ", true, "/dir/file.txt"},
        {"a/b/../c", false, "a/c"},
        {"a\\b\\..\\c", false, "a/c"},  // backslashes written on other systems
        {"a/b/../../../x", false, "../x"},
        {"/a/..", false, "/"},
        {"../../x", false, "../../x"},
        {"a////b", false, "a/b"},
        {"a/b/", false, "a/b"},
        {"/", false, "/"},
        {"name.", false, "name"},
        {"dir /file", false, "dir/file"},
        {"a  b", false, "a  b"},
        {"  ", false, ""},
        {"./a/./b", false, "a/b"},
        {".hidden/x..y", false, ".hidden/x..y"},
        {"sip:100@host.log", false, "sip:100@host.log"},  // ':' is an ordinary character here
    };
    for (const auto& c : cases) EXPECT_EQ(VsNormalizePath(c.path, c.lowerCase, true), c.expected) << c.path;
    EXPECT_EQ(VsNormalizePath("a\\b", false, false), "a\\b");
}

TEST(Path, ListsAreSplitAndJoined) {
    EXPECT_EQ(VsNormalizePathList("a;;b/", ';'), "a;b;");
    std::vector<CVsString> list{"kept"};
    VsSplitPathList("/x/./y:: z/ :", list, ':');
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[1], "/x/y");
    EXPECT_EQ(list[2], "z");
}

TEST(Path, SplitsAndMakesPaths) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* suffix;
    };
    const Case cases[] = {
        {"/etc/ringwell/win.ini", "/etc/ringwell", "win", "ini"},
        {"/c.txt", "/", "c", "txt"},
        {"c", "", "c", ""},
        {"a.b/c", "a.b", "c", ""},
    };
    for (const auto& c : cases) {
        const VsPathParts parts = VsSplitPath(c.path);
        EXPECT_TRUE(parts.prefix.IsEmpty());
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.suffix, c.suffix) << c.path;
        EXPECT_EQ(VsMakePath(parts.prefix, parts.directory, parts.name, parts.suffix), c.path);
    }
    EXPECT_EQ(VsGetFileName("/x/archive.tar.gz"), "archive.tar.gz");
    EXPECT_EQ(VsMakePath("", "/etc/", "win", ".ini"), "/etc/win.ini");
    EXPECT_EQ(VsMakePath("", "dir", "", ""), "dir");
}

TEST(Path, RelativePathsAndContainment) {
    EXPECT_EQ(VsMakeRelativePath("/a/b/c", "/a/d/e"), "../../b/c");
    EXPECT_EQ(VsMakeRelativePath("/a/b", "/A/"), "b");
    EXPECT_EQ(VsMakeRelativePath("/a", "/a/b"), "..");
    EXPECT_EQ(VsMakeRelativePath("/a/b", "/a/b"), "");

    EXPECT_TRUE(VsIsAbsolutePath("/x"));
    EXPECT_TRUE(VsIsAbsolutePath("/", false));
    EXPECT_FALSE(VsIsAbsolutePath("/", true));
    EXPECT_FALSE(VsIsAbsolutePath("x/y"));

    EXPECT_TRUE(VsIsPathUnder("/home/u/x", "/home/u"));
    EXPECT_TRUE(VsIsPathUnder("/home/u", "/home/u"));
    EXPECT_TRUE(VsIsPathUnder("/home/u/x", "/home/u/"));
    EXPECT_FALSE(VsIsPathUnder("/home/user", "/home/u"));
    EXPECT_FALSE(VsIsPathUnder("/home", "/home/u"));
}

}  // namespace
}  // namespace ringwell
