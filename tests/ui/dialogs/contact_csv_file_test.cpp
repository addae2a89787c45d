#include "ui/dialogs/contact_csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "book_fixture.h"

namespace ringwell {
namespace {

using testing::BookTest;
using testing::FileText;

class ContactFiles : public BookTest {
  protected:
    void Write(const std::filesystem::path& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    testing::TempFolder files_;
};

TEST_F(ContactFiles, ExportThenImportIntoAnEmptyBookGivesTheSameEntries) {
    const std::vector<AddressBookEntry> entries = {
        {"Ann \"A\", Lee", "sip:ann@a-b.example.com", "1", 2, 3},
        {"Zoë 山田", "sip:zoe@example.org", "", 1, 0},
    };
    ASSERT_FALSE(SaveAddressBook(*store_, entries));
    const auto path = files_.path() / "book.csv";
    ASSERT_FALSE(ExportContactsToFile(*store_, path));
    ASSERT_FALSE(SaveAddressBook(*store_, {}));

    const auto result = ImportContactsFromFile(*store_, path, {}, 0);
    EXPECT_EQ(result.failure, ContactImportResult::Failure::None);
    EXPECT_EQ(result.added, 2U);
    Restart();
    EXPECT_EQ(LoadAddressBook(*store_), entries);
}

TEST_F(ContactFiles, ImportAddsBehindTheBookAndReportsWhatItSkipped) {
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{{"Old", "sip:old", "", 0, 0}}));
    const auto path = files_.path() / "outlook.csv";
    Write(path,
          "\xEF\xBB\xBF\"First Name\",\"Last Name\",\"Mobile "
          "Phone\"\r\n\"Ann\",\"Lee\",\"555-01\"\r\n,,\"1\"\r\n");
    const auto result = ImportContactsFromFile(*store_, path, {"", "@pbx", NameOrder::FirstLast}, 2);
    EXPECT_EQ(result.added, 1U);
    ASSERT_EQ(result.problems.size(), 1U);
    EXPECT_EQ(result.problems[0].kind, CsvProblemKind::NoName);
    const auto book = LoadAddressBook(*store_);
    ASSERT_EQ(book.size(), 2U);
    EXPECT_EQ(book[1], (AddressBookEntry{"Ann Lee", "55501@pbx", "", 2, 2}));
}

TEST_F(ContactFiles, AnUnreadableFileIsAFailureAndAnEmptyOneIsNot) {
    const auto missing = ImportContactsFromFile(*store_, files_.path() / "missing.csv", {}, 0);
    EXPECT_EQ(missing.failure, ContactImportResult::Failure::CannotRead);
    EXPECT_TRUE(missing.error);
    const auto empty = files_.path() / "empty.csv";
    Write(empty, "");
    const auto nothing = ImportContactsFromFile(*store_, empty, {}, 0);
    EXPECT_EQ(nothing.failure, ContactImportResult::Failure::None);
    EXPECT_EQ(nothing.added, 0U);
}

// What "All files" lets the user choose: a pipe that nobody writes to, a device without end, a folder
// and a file too large to be an address book are refused at once, none of them read, the book untouched.
TEST_F(ContactFiles, WhatIsNotAnAddressBookIsRefusedUnread) {
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{{"Old", "sip:old", "", 0, 0}}));
    const auto pipe = files_.path() / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto large = files_.path() / "large.csv";
    {
        std::ofstream out(large, std::ios::binary);
        out << "Name,Phone\n";
        const std::string row = "Ann,5551\n";
        for (std::size_t size = 11; size <= kMaxImportBytes; size += row.size()) out << row;
    }
    const auto fits = files_.path() / "fits.csv";
    Write(fits, "Name,Phone\n" + std::string(kMaxImportBytes - 21, ' ') + "\nAnn,5551\n");
    ASSERT_EQ(std::filesystem::file_size(fits), kMaxImportBytes);

    const struct {
        std::filesystem::path path;
        ContactImportResult::Failure failure;
    } cases[] = {
        {pipe, ContactImportResult::Failure::NotAFile},
        {"/dev/zero", ContactImportResult::Failure::NotAFile},
        {files_.path(), ContactImportResult::Failure::NotAFile},
        {large, ContactImportResult::Failure::TooLarge},
    };
    for (const auto& c : cases) {
        const auto result = ImportContactsFromFile(*store_, c.path, {}, 0);
        EXPECT_EQ(result.failure, c.failure) << c.path;
        EXPECT_EQ(result.added, 0U) << c.path;
    }
    EXPECT_EQ(LoadAddressBook(*store_).size(), 1U);
    EXPECT_EQ(ImportContactsFromFile(*store_, fits, {}, 0).added, 1U) << "a book just within the bound";
}

TEST_F(ContactFiles, ContactsThatCannotBeStoredAreAFailure) {
    const auto path = files_.path() / "book.csv";
    Write(path, "Name,Phone\nAnn,5551\n");
    // The user's folder is a file: no settings can be written.
    std::filesystem::remove_all(folder_.ringwell());
    Write(folder_.ringwell(), "");
    const auto result = ImportContactsFromFile(*store_, path, {}, 0);
    EXPECT_EQ(result.failure, ContactImportResult::Failure::CannotStore);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.added, 0U);
}

TEST_F(ContactFiles, AFailedExportLeavesTheOldFileWhole) {
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{{"Ann", "sip:ann", "", 0, 0}}));
    const auto path = files_.path() / "book.csv";
    Write(path, "the old contents");
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(path.string() + ".tmp");
    EXPECT_TRUE(ExportContactsToFile(*store_, path));
    EXPECT_EQ(FileText(path), "the old contents");
    EXPECT_TRUE(ExportContactsToFile(*store_, files_.path() / "no-such-folder" / "book.csv"));
}

TEST_F(ContactFiles, ImportOptionsAreStoredTrimmed) {
    EXPECT_EQ(LoadImportOptions(*store_).nameOrder, NameOrder::FirstLast);
    EXPECT_TRUE(IsImportAllowed(*store_));
    SaveImportOptions(*store_, {" 9 \t", "\n@pbx ", NameOrder::LastFirst});
    Restart();
    const auto options = LoadImportOptions(*store_);
    EXPECT_EQ(options.prefix, "9");
    EXPECT_EQ(options.postfix, "@pbx");
    EXPECT_EQ(options.nameOrder, NameOrder::LastFirst);
    store_->SetSettingInt("settings:AllowImportOptionsDialog", 0, false);
    EXPECT_FALSE(IsImportAllowed(*store_));
}

}  // namespace
}  // namespace ringwell
