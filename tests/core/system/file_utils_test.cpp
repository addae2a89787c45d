#include "core/system/vs_file_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/diagnostics/error_context.h"
#include "core/system/vs_application.h"
#include "temp_folder.h"

namespace ringwell {
namespace {

namespace fs = std::filesystem;

// A module's own table answers before the core library's; these are worded differently to show it.
constexpr VsMessageText kTexts[] = {
    {70, "Unable to delete file \"%s\"."},
    {100, "Unable to delete file \"%s\" from directory \"%s\"."},
    {150, "Unable to create directory \"%s\"."},
    {160, "Unable to copy file from \"%s\" to \"%s\"."},
    {320, "Can not create a backup file of \"%s\" to file named \"%s\"."},
};

void Write(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::string Contents(const std::string& path) { return testing::FileText(path); }

std::string ReportText(std::size_t index) { return VsGetErrorContext()->GetRecord(index).text.value_or(""); }

class FileUtils : public ::testing::Test {
  protected:
    void SetUp() override {
        module_.SetTables({}, kTexts);
        VsSetInstanceHandle(&module_);
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override {
        ::testing::internal::GetCapturedStderr();
        VsSetInstanceHandle(nullptr);
        VsClearErrors();
    }
    std::string Path(const std::string& name) const { return folder_ / name; }

    CVsApplication module_;
    testing::TempFolder folder_;
};

TEST_F(FileUtils, DeleteFileReportsWhatWentWrong) {
    EXPECT_TRUE(VsDeleteFile(""));
    Write(Path("f"), "x");
    ::chmod(Path("f").c_str(), 0444);
    EXPECT_TRUE(VsDeleteFile(Path("f"))) << "read-only files go too";
    EXPECT_FALSE(VsDeleteFile(Path("f")));
    EXPECT_EQ(VsGetLastErrorCode(), VsSystemErrorCode(ENOENT));
    EXPECT_EQ(VsGetLastErrorLevel(), kVsLevelNotFound);
    EXPECT_EQ(ReportText(0), "Unable to delete file \"" + Path("f") + "\".");
}

TEST_F(FileUtils, DeleteDirectoryRefusesABlankPathAndFollowsNoLink) {
    EXPECT_FALSE(VsDeleteDirectory("")) << "a blank path must never empty the current folder or the root";

    // A tree with a link to a folder outside it: the link goes, the folder it names stays whole.
    const std::string outside = Path("outside");
    ASSERT_TRUE(VsCreateDirectory(outside));
    Write(outside + "/precious", "keep");
    ASSERT_TRUE(VsCreateDirectory(Path("tree/sub/deeper")));
    Write(Path("tree/a"), "1");
    Write(Path("tree/sub/deeper/b"), "2");
    ASSERT_EQ(::symlink(outside.c_str(), Path("tree/sub/link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), Path("top-link").c_str()), 0);

    EXPECT_TRUE(VsDeleteDirectory(Path("tree")));
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_TRUE(VsDeleteDirectory(Path("top-link")));
    EXPECT_FALSE(fs::is_symlink(Path("top-link")));
    EXPECT_EQ(Contents(outside + "/precious"), "keep");
    EXPECT_TRUE(VsDeleteDirectory(Path("never-there")));
}

TEST_F(FileUtils, DeleteDirectoryStopsAtAFileThatWillNotGo) {
    // A folder without write permission keeps its files; root ignores permissions, so the walk runs as
    // an ordinary user then.
    ::chmod(folder_.path().c_str(), 0777);
    ::testing::internal::GetCapturedStderr();  // the death test watches standard error itself
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
            if (!VsCreateDirectory(Path("tree/locked"))) ::_exit(11);
            Write(Path("tree/locked/f"), "x");
            ::chmod(Path("tree/locked").c_str(), 0555);
            const bool deleted = VsDeleteDirectory(Path("tree"));
            ::chmod(Path("tree/locked").c_str(), 0755);
            const bool ok = !deleted && fs::exists(Path("tree/locked/f")) &&
                            VsGetErrorContext()->GetCount() == 3 &&
                            ReportText(1) == "Unable to delete file \"" + Path("tree/locked/f") +
                                                 "\" from directory \"" + Path("tree/locked") + "\".";
            VsDeleteDirectory(Path("tree"));
            ::_exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "the file's report, then one for each folder; the tree stays";
    ::testing::internal::CaptureStderr();
}

TEST_F(FileUtils, CreateDirectoryMakesParentsAndRefusesAFileOfThatName) {
    EXPECT_TRUE(VsCreateDirectory(Path("a/b/c")));
    EXPECT_TRUE(VsDirectoryExists(Path("a/b/c")));
    EXPECT_TRUE(VsCreateDirectory(Path("a/b/c"))) << "already there";
    Write(Path("plain"), "x");
    EXPECT_FALSE(VsCreateDirectory(Path("plain")));
    EXPECT_EQ(ReportText(0), "Unable to create directory \"" + Path("plain") + "\".");
    EXPECT_FALSE(VsCreateDirectory(Path("plain/below")));
}

TEST_F(FileUtils, CopyFileKeepsEveryFileWhole) {
    Write(Path("src"), "new contents");
    VsCopyStatus status{};
    EXPECT_TRUE(VsCopyFile(Path("src"), Path("made/on/the/way/dst"), false, &status));
    EXPECT_EQ(status, VsCopyStatus::CopiedToNewFile);
    EXPECT_EQ(Contents(Path("made/on/the/way/dst")), "new contents");

    Write(Path("dst"), "old");
    EXPECT_FALSE(VsCopyFile(Path("src"), Path("dst"), false, &status));
    EXPECT_EQ(status, VsCopyStatus::NothingCopied);
    EXPECT_EQ(Contents(Path("dst")), "old");
    EXPECT_TRUE(VsCopyFile(Path("src"), Path("dst"), true, &status));
    EXPECT_EQ(status, VsCopyStatus::ReplacedExistingFile);
    EXPECT_EQ(Contents(Path("dst")), "new contents");

    // Onto itself, by the same name or another name for it: refused, and the file is untouched.
    ASSERT_EQ(::link(Path("src").c_str(), Path("hard").c_str()), 0);
    EXPECT_FALSE(VsCopyFile(Path("src"), Path("src"), true));
    EXPECT_FALSE(VsCopyFile(Path("src"), Path("hard"), true));
    EXPECT_EQ(Contents(Path("src")), "new contents");

    EXPECT_FALSE(VsCopyFile(Path("missing"), Path("dst"), true));
    EXPECT_EQ(Contents(Path("dst")), "new contents") << "a failed copy leaves the destination whole";
}

TEST_F(FileUtils, BackupFileReportsFailure) {
    Write(Path("settings.ini"), "a=1");
    EXPECT_TRUE(VsBackupFile(Path("settings.ini"), ".bak", false));
    EXPECT_EQ(Contents(Path("settings.ini.bak")), "a=1");
    EXPECT_FALSE(VsBackupFile(Path("settings.ini"), ".bak", false)) << "the backup exists";
    EXPECT_FALSE(VsBackupFile(Path("missing.ini"), ".bak", true));
    const auto* context = VsGetErrorContext();
    EXPECT_EQ(ReportText(context->GetCount() - 1), "Can not create a backup file of \"" +
                                                       Path("missing.ini") + "\" to file named \"" +
                                                       Path("missing.ini.bak") + "\".");
}

TEST_F(FileUtils, CopyDirectoryCopiesTheTreeButNoLinks) {
    ASSERT_TRUE(VsCreateDirectory(Path("from/sub")));
    Write(Path("from/a"), "1");
    Write(Path("from/sub/b"), "2");
    ASSERT_EQ(::symlink("/etc", Path("from/link").c_str()), 0);
    EXPECT_TRUE(VsCopyDirectory(Path("from"), Path("to"), false, true));
    EXPECT_EQ(Contents(Path("to/a")), "1");
    EXPECT_EQ(Contents(Path("to/sub/b")), "2");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("to/link"))));
    EXPECT_TRUE(VsCopyDirectory(Path("nowhere"), Path("to2"), false, true));
    EXPECT_FALSE(fs::exists(Path("to2")));
    EXPECT_FALSE(VsCopyDirectory("", Path("to3"), false, true));
}

TEST_F(FileUtils, MoveTouchAndTemporaryNames) {
    Write(Path("a"), "x");
    EXPECT_TRUE(VsMoveFile(Path("a"), Path("b")));
    EXPECT_EQ(Contents(Path("b")), "x");
    EXPECT_FALSE(VsMoveFile(Path("a"), Path("c")));

    EXPECT_TRUE(VsTouchFile(Path("new/folder/t")));
    EXPECT_TRUE(VsFileExists(Path("new/folder/t")));
    EXPECT_TRUE(VsTouchFile(Path("b")));
    EXPECT_EQ(Contents(Path("b")), "x") << "an existing file is left as it is";

    CVsString name;
    ASSERT_TRUE(VsGetTempFileName(folder_.path().string(), "rw", 0x1A2B, name));
    EXPECT_EQ(name, Path("rw1A2B.tmp"));
    EXPECT_FALSE(VsFileExists(name.view())) << "a given number creates nothing";
    ASSERT_TRUE(VsGetTempFileName(folder_.path().string(), "rw", 0, name));
    EXPECT_TRUE(VsFileExists(name.view())) << "a chosen number is taken by creating the file";
    CVsString other;
    ASSERT_TRUE(VsGetTempFileName(folder_.path().string(), "rw", 0, other));
    EXPECT_NE(name, other);

    CVsString first, second;
    ASSERT_TRUE(VsMakeTempFileName(first));
    ASSERT_TRUE(VsMakeTempFileName(second));
    EXPECT_NE(first, second);
    CVsString temp;
    ASSERT_TRUE(VsGetTempPath(temp));
    EXPECT_TRUE(first.view().starts_with(temp.view()));
}

TEST_F(FileUtils, PathsAreComposedNatively) {
    struct Join {
        const char *name, *base, *expected;
    };
    for (const auto& c :
         {Join{"x.ini", "/etc/ringwell", "/etc/ringwell/x.ini"}, Join{"x.ini", "/", "/x.ini"},
          Join{"/abs/x", "/etc", "/abs/x"}, Join{"", "/etc", "/etc"}, Join{"a/../b", "/c/", "/c/b"}}) {
        EXPECT_EQ(VsJoinPath(c.name, c.base), c.expected) << c.name << " on " << c.base;
    }
    struct Type {
        const char *path, *type, *expected;
    };
    for (const auto& c :
         {Type{"/a.b/file", "txt", "/a.b/file.txt"}, Type{"/a/file.old", ".new", "/a/file.new"},
          Type{"/a/file.old", "", "/a/file"}, Type{"name", "ini", "name.ini"}}) {
        EXPECT_EQ(VsChangeFileType(c.path, c.type), c.expected) << c.path;
    }
    EXPECT_EQ(VsGetDirectoryPart("/a/b/c.ini"), "/a/b");
    EXPECT_EQ(VsGetDirectoryPart("c.ini"), "");
    EXPECT_FALSE(VsFileExists("relative/x.ini", false));
    CVsString here;
    ASSERT_TRUE(VsGetModuleDirectory(here));
    EXPECT_TRUE(VsDirectoryExists(here.view(), false));
}

TEST_F(FileUtils, ExistenceAndTimes) {
    Write(Path("old"), "1");
    Write(Path("new"), "2");
    const timespec times[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, Path("old").c_str(), times, 0);
    EXPECT_TRUE(VsFileExists(Path("old")));
    EXPECT_FALSE(VsDirectoryExists(Path("old")));
    EXPECT_TRUE(VsDirectoryExists(folder_.path().string()));
    EXPECT_FALSE(VsFileExists(folder_.path().string()));
    CVsList<CVsString> folders;
    EXPECT_TRUE(VsDirectoriesExist(folders));
    folders.AddTail(CVsString(folder_.path().string()));
    EXPECT_TRUE(VsDirectoriesExist(folders));
    folders.AddTail(CVsString(Path("old")));
    EXPECT_FALSE(VsDirectoriesExist(folders));

    int order = 5;
    EXPECT_TRUE(VsCompareLastWriteTimes(Path("old"), Path("new"), order));
    EXPECT_EQ(order, -1);
    EXPECT_TRUE(VsCompareLastWriteTimes(Path("new"), Path("old"), order));
    EXPECT_EQ(order, 1);
    EXPECT_FALSE(VsCompareLastWriteTimes(Path("old"), Path("missing"), order));
    EXPECT_EQ(order, 0);
    EXPECT_EQ(VsGetErrorContext()->GetRecord(0).code, 0x830A0004U);

    VsFileTimes read;
    ASSERT_TRUE(VsGetFileTimes(Path("old"), read));
    EXPECT_EQ(read.lastWrite, 1000LL * 1'000'000'000);
    EXPECT_NE(read.creation, 0);
}

TEST_F(FileUtils, ReadWholeFileHonoursTheLimit) {
    Write(Path("hundred"), std::string(100, 'h'));
    std::string contents;
    ASSERT_TRUE(VsReadWholeFile(Path("hundred"), contents, 10));
    EXPECT_EQ(contents, std::string(10, 'h'));
    EXPECT_EQ(contents.c_str()[10], '\0');
    ASSERT_TRUE(VsReadWholeFile(Path("hundred"), contents));
    EXPECT_EQ(contents.size(), 100U);
    EXPECT_FALSE(VsReadWholeFile(Path("missing"), contents));
    EXPECT_TRUE(contents.empty());
    EXPECT_FALSE(VsReadWholeFile(folder_.path().string(), contents)) << "a folder is not a file";

    std::uint64_t available = 1, total = 1, free = 1;
    EXPECT_TRUE(VsGetDiskFreeSpace(folder_.path().string(), available, total, free));
    EXPECT_GT(total, 0U);
    EXPECT_FALSE(VsGetDiskFreeSpace(Path("missing/x"), available, total, free));
    EXPECT_EQ(total, 0U);
}

TEST_F(FileUtils, ListFilesMatchesWithoutCase) {
    ASSERT_TRUE(VsCreateDirectory(Path("lang/Sub.ini")));
    Write(Path("lang/language_EN.ini"), "");
    Write(Path("lang/language_de.INI"), "");
    Write(Path("lang/other.txt"), "");
    CVsList<CVsString> names;
    ASSERT_TRUE(VsListFiles(Path("lang/LANGUAGE_*.ini"), names, false, true));
    std::vector<std::string> found;
    for (const auto& name : names) found.push_back(name.str());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"language_EN.ini", "language_de.INI"}));

    ASSERT_TRUE(VsListFiles(Path("lang/*.*"), names, true, true));
    EXPECT_EQ(names.GetCount(), 4);
    ASSERT_TRUE(VsListFiles(Path("lang/*.ini"), names, true, false));
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(*names.begin(), "Sub.ini/");
    EXPECT_FALSE(VsListFiles(Path("lang/*.wav"), names, true, true));
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_FALSE(VsListFiles(Path("nowhere/*"), names, true, true));
    EXPECT_FALSE(VsListFiles("", names, true, true));

    struct Match {
        const char *pattern, *name;
        bool matches;
    };
    for (const auto& c : {Match{"*", "", true}, Match{"a?c", "ABC", true}, Match{"*.ini", "x.INI.bak", false},
                          Match{"*a*b*", "xxAyyBzz", true}, Match{"?", "", false}, Match{"a*", "b", false}}) {
        EXPECT_EQ(VsMatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace ringwell

namespace ringwell {
namespace {

TEST(FileUtilsWithoutModule, ReportsUseTheCoreLibrarysOwnTexts) {
    ASSERT_EQ(VsGetInstanceHandle(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(VsMoveFile("/no/such/file", "/no/such/other"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(VsGetErrorContext()->GetRecord(0).text,
              "Unable to move file from \"/no/such/file\" to \"/no/such/other\".");
    EXPECT_EQ(VsGetLastErrorCode(), VsSystemErrorCode(ENOENT));
    VsClearErrors();
}

}  // namespace
}  // namespace ringwell
