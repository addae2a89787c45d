// The address book, entry, call history and import options dialogs with real clicks; with
// RINGWELL_SCREENSHOT_DIR set, each dialog is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>

#include "book_fixture.h"
#include "resources/embedded_ini.h"
#include "settings/settings_accessors.h"
#include "settings/settings_text_loader.h"
#include "ui/dialogs/address_book_dialog.h"
#include "ui/dialogs/address_entry_dialog.h"
#include "ui/dialogs/call_history_dialog.h"
#include "ui/dialogs/contact_csv_dialog.h"
#include "ui/widget_test_support.h"

namespace ringwell::testing {
namespace {

std::string Text(const QTableWidget* list, int row, int column) {
    const auto* item = list->item(row, column);
    return item == nullptr ? std::string() : item->text().toStdString();
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

class DialogsTest : public BookTest {
  protected:
    void SetUp() override { Toolkit(); }

    // Stands in for the entry dialog: records what it was opened with and answers with `answer`.
    AddressEntryEditor Editor() {
        return [this](const std::optional<AddressBookEntry>& prefill) {
            prefills_.push_back(prefill);
            return answer_;
        };
    }
    std::vector<std::optional<AddressBookEntry>> prefills_;
    std::optional<AddressBookEntry> answer_;
};

TEST_F(DialogsTest, AddressBookAddsEditsDeletesAndCallsContacts) {
    AddressBookDialog dialog(*store_, Editor(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.List()->rowCount(), 0);
    EXPECT_FALSE(dialog.CallButton()->isEnabled());
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    EXPECT_FALSE(dialog.EditButton()->isEnabled());
    EXPECT_EQ(dialog.List()->horizontalHeaderItem(1)->text().toStdString(), "Sip URL");

    answer_ = AddressBookEntry{"Ann Lee", "sip:ann@example.com", "12", 1, 1};
    Click(dialog.AddButton());
    ASSERT_EQ(prefills_.size(), 1U);
    EXPECT_FALSE(prefills_[0]);
    ASSERT_EQ(dialog.List()->rowCount(), 1);
    EXPECT_EQ(Text(dialog.List(), 0, 2), "Home");
    EXPECT_EQ(Text(dialog.List(), 0, 4), "2");  // proxy index 1 is proxy "2"
    EXPECT_EQ(store_->GetSettingInt("address_book:ProxyID1", 99), 1U);

    dialog.List()->selectRow(0);
    EXPECT_TRUE(dialog.EditButton()->isEnabled());
    Screenshot(dialog, "address_book");
    answer_ = AddressBookEntry{"Ann Lee", "sip:ann@other.net", "", 0, 2};
    Click(dialog.EditButton());
    ASSERT_EQ(prefills_.size(), 2U);
    EXPECT_EQ(prefills_[1]->proxyIndex, 1);
    EXPECT_EQ(Text(dialog.List(), 0, 1), "sip:ann@other.net");
    EXPECT_EQ(Text(dialog.List(), 0, 4), "3");
    EXPECT_FALSE(dialog.EditButton()->isEnabled());
    Restart();
    EXPECT_EQ(LoadAddressBook(*store_).at(0).sipUrl, "sip:ann@other.net");
}

TEST_F(DialogsTest, AddressBookCallReturnsTheSelectedUrlAndDeleteStoresAtOnce) {
    ASSERT_FALSE(SaveAddressBook(
        *store_, std::vector<AddressBookEntry>{{"Ann", "sip:ann", "", 3, 0}, {"Bo", "sip:bo", "", 7, 0}}));
    {
        AddressBookDialog dialog(*store_, Editor(), nullptr);
        dialog.show();
        EXPECT_EQ(Text(dialog.List(), 0, 2), "");
        EXPECT_EQ(Text(dialog.List(), 1, 2), "Work");
        dialog.List()->selectRow(1);
        Click(dialog.CallButton());
        EXPECT_EQ(dialog.result(), AddressBookDialog::kCallResult);
        EXPECT_EQ(dialog.ChosenSipUrl(), "sip:bo");
    }
    {
        AddressBookDialog dialog(*store_, Editor(), nullptr);
        dialog.show();
        dialog.List()->selectRow(0);
        Click(dialog.DeleteButton());
        EXPECT_EQ(dialog.List()->rowCount(), 1);
        EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
        dialog.accept();
        EXPECT_FALSE(dialog.ChosenSipUrl());
    }
    const auto book = LoadAddressBook(*store_);
    ASSERT_EQ(book.size(), 1U);
    EXPECT_EQ(book[0].name, "Bo");
    EXPECT_FALSE(Stored("address_book:ProxyID2"));
}

TEST_F(DialogsTest, EntryDialogNeedsANameAndAUrl) {
    AddressEntryDialog dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.ProxyList()->currentText().toStdString(), "1");
    EXPECT_EQ(dialog.TypeList()->currentText().toStdString(), "Work");
    QTest::keyClicks(dialog.NameEdit(), "Ann");
    Click(dialog.DoneButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Problem()->text().toStdString(), "Name and URL Must be filled in");
    Screenshot(dialog, "address_entry");
    QTest::keyClicks(dialog.SipUrlEdit(), "sip:ann@example.com ");
    dialog.ProxyList()->setCurrentIndex(3);
    dialog.TypeList()->setCurrentIndex(2);
    Click(dialog.DoneButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Entry(), (AddressBookEntry{"Ann", "sip:ann@example.com", "", 2, 3}));
}

TEST_F(DialogsTest, EntryDialogPrefillKeepsTheProxyAndDropsUnknownTypes) {
    const struct {
        AddressBookEntry given;
        std::string proxyShown;
        std::uint32_t typeKept;
        std::int32_t proxyKept;
    } cases[] = {{{"A", "sip:a", "", 1, 2}, "3", 1, 2},
                 {{"A", "sip:a", "", 7, 9}, "1", 0, 0},
                 {{"A", "sip:a", "", 3, -1}, "1", 0, 0}};
    for (const auto& c : cases) {
        AddressEntryDialog dialog(nullptr);
        dialog.SetEntry(c.given);
        dialog.show();
        EXPECT_EQ(dialog.ProxyList()->currentText().toStdString(), c.proxyShown);
        EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "A");
        Click(dialog.DoneButton());
        EXPECT_EQ(dialog.Entry().type, c.typeKept);
        EXPECT_EQ(dialog.Entry().proxyIndex, c.proxyKept);
    }
}

TEST_F(DialogsTest, CallHistoryCallsBackDeletesAndCopiesIntoTheBook) {
    ASSERT_FALSE(AddCallHistoryRecord(
        *store_, {true, "sip:alice@example.com", "sip:alice@example.com", "", "", 0, "c1"}));
    ASSERT_FALSE(AddCallHistoryRecord(*store_, {true, "Bob", "sip:bob@example.com", "", "", 5, "c2"}));
    CallHistoryDialog dialog(*store_, CallList::Received, Editor(), nullptr);
    dialog.show();
    ASSERT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(Text(dialog.List(), 0, 0), "alice");
    EXPECT_EQ(Text(dialog.List(), 0, 4), "0");  // counted from 0, as stored
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    dialog.List()->selectRow(1);
    Screenshot(dialog, "call_history");

    answer_ = AddressBookEntry{"Bob", "sip:bob@example.com", "", 0, 0};
    Click(dialog.AddButton());
    ASSERT_EQ(prefills_.size(), 1U);
    EXPECT_EQ(*prefills_[0],
              (AddressBookEntry{"Bob", "sip:bob@example.com", "", 0, 0}));  // proxy 5 is out of range
    EXPECT_EQ(LoadAddressBook(*store_).size(), 1U);

    // A call that comes in while the dialog is open survives a delete, and shows.
    ASSERT_FALSE(AddCallHistoryRecord(*store_, {true, "Cy", "sip:cy@example.com", "", "", 1, "c3"}));
    dialog.List()->selectRow(0);
    Click(dialog.DeleteButton());
    ASSERT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(Text(dialog.List(), 0, 0), "Bob");
    EXPECT_EQ(Text(dialog.List(), 1, 0), "Cy");

    dialog.List()->selectRow(1);
    Click(dialog.CallButton());
    EXPECT_EQ(dialog.result(), CallHistoryDialog::kCallResult);
    EXPECT_EQ(dialog.ChosenSipUrl(), "sip:cy@example.com");
}

TEST_F(DialogsTest, ImportOptionsShowAndReturnTheOptions) {
    ImportOptionsDialog dialog({"9", "", NameOrder::LastFirst}, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.PrefixEdit()->text().toStdString(), "9");
    EXPECT_TRUE(dialog.LastFirstButton()->isChecked());
    Screenshot(dialog, "import_options");
    QTest::keyClicks(dialog.PostfixEdit(), " @pbx ");
    QTest::mouseClick(dialog.FirstLastButton(), Qt::LeftButton);
    const auto options = dialog.Options();
    EXPECT_EQ(options.postfix, "@pbx");
    EXPECT_EQ(options.nameOrder, NameOrder::FirstLast);
}

TEST_F(DialogsTest, TextsComeFromTheSettingsSoALanguageFileCanReplaceThem) {
    SetSettingsStore(store_.get());
    LoadSettingsText(resources::DefaultSettingsIni(), store_->memory(), false, false);
    LoadSettingsText("[address_book_dialog]\nCall=Appeler\n", store_->memory(), false, false);
    AddressBookDialog book(*store_, Editor(), nullptr);
    EXPECT_EQ(book.windowTitle().toStdString(), "Address Book");
    EXPECT_EQ(book.CallButton()->text().toStdString(), "Appeler");
    EXPECT_EQ(book.List()->horizontalHeaderItem(1)->text().toStdString(), "Sip URL");
    AddressEntryDialog entry(nullptr);
    EXPECT_EQ(entry.SpeedDialEdit()->accessibleName().toStdString(), "Speed Dial:");
    CallHistoryDialog history(*store_, CallList::Dialed, Editor(), nullptr);
    EXPECT_EQ(history.windowTitle().toStdString(), "Call History - Outgoing");
    SetSettingsStore(nullptr);
}

TEST_F(DialogsTest, TheImportMessageCountsContactsAndNamesSkippedLines) {
    ContactImportResult result;
    result.added = 3;
    result.problems = {{4, CsvProblemKind::NoName}, {9, CsvProblemKind::NoNumber}};
    EXPECT_EQ(
        DescribeImport(result).toStdString(),
        "Contacts imported: 3\nLine 4: skipped, it has no name\nLine 9: skipped, it has no phone number");
    result.failure = ContactImportResult::Failure::CannotRead;
    result.error = std::make_error_code(std::errc::permission_denied);
    EXPECT_TRUE(DescribeImport(result).startsWith("Could not read the file"));
}

}  // namespace
}  // namespace ringwell::testing
