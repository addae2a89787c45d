// The address book, the call histories and the contact files as the main window's menu reaches them:
// real clicks in the real dialogs, calls reported as the SIP manager reports them, and what is left in
// the user's folder for the next start. With RINGWELL_SCREENSHOT_DIR set, each dialog is also saved.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"
#include "resources/embedded_ini.h"
#include "settings/settings_accessors.h"
#include "settings/settings_fixture.h"
#include "ui/dialogs/address_book.h"
#include "ui/dialogs/address_book_dialog.h"
#include "ui/dialogs/address_entry_dialog.h"
#include "ui/dialogs/call_history.h"
#include "ui/dialogs/call_history_dialog.h"
#include "ui/dialogs/contact_csv_dialog.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"
#include "ui/ui_manager.h"
#include "ui/widget_test_support.h"

namespace ringwell::testing {
namespace {

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The menu's entry of that text, looked for in its submenus too.
QAction* MenuEntry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
        if (action->menu() != nullptr) {
            if (QAction* inner = MenuEntry(action->menu(), text)) return inner;
        }
    }
    return nullptr;
}

// Once a modal dialog of type T is in front, `act` is done to it, as a user would; the test fails when
// none comes. Dialogs that open from inside another are answered by scheduling before the click.
// How many answers WhenShown holds that no dialog has taken yet.
int& PendingAnswers() {
    static int pending = 0;
    return pending;
}

template <typename T>
void WhenShown(std::function<void(T&)> act) {
    ++PendingAnswers();
    // Each timer holds the poll while it waits; the poll itself holds only a weak reference to itself.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act = std::move(act), tries = 0, self = std::weak_ptr(poll)]() mutable {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            --PendingAnswers();
            return act(*dialog);
        }
        if (++tries > 500) {
            ADD_FAILURE() << "the expected dialog never came";
            --PendingAnswers();
            return;
        }
        QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

std::string Cell(const QTableWidget* list, int row, int column) {
    const auto* item = list->item(row, column);
    return item == nullptr ? std::string() : item->text().toStdString();
}

// The row, selected by a click on it.
void SelectRow(QTableWidget* list, int row) {
    ASSERT_LT(row, list->rowCount());
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// The file dialog of an import or export, answered with `path`; then `next` for what follows it.
void AnswerFileDialog(const std::filesystem::path& path, std::function<void()> next = {}) {
    WhenShown<QFileDialog>([path, next = std::move(next)](QFileDialog& dialog) {
        if (next) next();
        dialog.selectFile(QString::fromStdString(path.string()));
        // Its own accept checks the name as the dialog's OK would.
        static_cast<QDialog&>(dialog).accept();
    });
}

class BookMenuTest : public MainWindowFixture {
  protected:
    // Picks the menu entry as the user would, after the dialogs it opens have been given their answers.
    void Choose(const char* text) {
        window_->Menu()->popup(window_->mapToGlobal(QPoint(0, 0)));
        QAction* entry = MenuEntry(window_->Menu(), QString::fromUtf8(text));
        ASSERT_NE(entry, nullptr) << text;
        ASSERT_TRUE(entry->isEnabled()) << text;
        window_->Menu()->hide();
        entry->trigger();
        QApplication::processEvents();
        EXPECT_EQ(PendingAnswers(), 0) << text << " did not open the dialogs it should";
        PendingAnswers() = 0;
    }

    // The import as a user runs it: the options as they stand, the file, and the message at the end.
    QString Import(const std::filesystem::path& file) {
        auto message = std::make_shared<QString>();
        WhenShown<ImportOptionsDialog>([file, message](ImportOptionsDialog& options) {
            Screenshot(options, "import_options");
            AnswerFileDialog(file, [message] {
                WhenShown<QMessageBox>([message](QMessageBox& box) {
                    *message = box.text();
                    Screenshot(box, "import_message");
                    box.accept();
                });
            });
            Click(options.DoneButton());
        });
        Choose("Import");
        return *message;
    }

    // Types a contact into the entry dialog and presses Done.
    static void Enter(AddressEntryDialog& entry, const char* name, const char* url, int proxy) {
        // The test's keyboard types ASCII only; other letters come as an input method gives them.
        entry.NameEdit()->setText(QString::fromUtf8(name));
        entry.SipUrlEdit()->clear();
        QTest::keyClicks(entry.SipUrlEdit(), url);
        entry.ProxyList()->setCurrentIndex(proxy);
        Click(entry.DoneButton());
    }
};

TEST_F(BookMenuTest, TheMenuOffersTheBookTheHistoriesAndTheContactFiles) {
    for (const char* text : {"Address", "Calls", "Incoming", "Outgoing", "Import", "Export"}) {
        const QAction* entry = MenuEntry(window_->Menu(), QString::fromUtf8(text));
        ASSERT_NE(entry, nullptr) << text;
        EXPECT_TRUE(entry->isEnabled()) << text;
    }
    const QAction* missed = MenuEntry(window_->Menu(), "Missed");
    ASSERT_NE(missed, nullptr);
    EXPECT_FALSE(missed->isEnabled()) << "missed calls are not kept, so the entry is greyed";

    // The setting that turns the import off greys its entry once the menu opens again.
    LoadIni("[settings]\nAllowImportOptionsDialog=0\n");
    window_->Menu()->popup(window_->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(MenuEntry(window_->Menu(), "Import")->isEnabled());
    window_->Menu()->hide();
}

TEST_F(BookMenuTest, AContactAddedEditedAndDeletedHoldsAcrossARestartAndIsCalled) {
    WhenShown<AddressBookDialog>([](AddressBookDialog& book) {
        EXPECT_FALSE(book.CallButton()->isEnabled());
        WhenShown<AddressEntryDialog>([](AddressEntryDialog& entry) {
            Screenshot(entry, "book_entry_empty");
            Enter(entry, "Zoë Ng", "sip:zoe@a-b.com", 1);
        });
        Click(book.AddButton());
        WhenShown<AddressEntryDialog>(
            [](AddressEntryDialog& entry) { Enter(entry, "Bob \"The\" Builder, Jr.", "5551234", 0); });
        Click(book.AddButton());
        ASSERT_EQ(book.List()->rowCount(), 2);
        EXPECT_EQ(Cell(book.List(), 0, 4), "2") << "the book counts proxies from 1";

        SelectRow(book.List(), 0);
        EXPECT_TRUE(book.EditButton()->isEnabled());
        WhenShown<AddressEntryDialog>([](AddressEntryDialog& entry) {
            EXPECT_EQ(entry.NameEdit()->text().toStdString(), "Zoë Ng");
            EXPECT_EQ(entry.ProxyList()->currentText().toStdString(), "2");
            Screenshot(entry, "book_entry_edit");
            entry.SipUrlEdit()->clear();
            QTest::keyClicks(entry.SipUrlEdit(), "sip:zoe@example.org");
            Click(entry.DoneButton());
        });
        Click(book.EditButton());
        SelectRow(book.List(), 1);
        Click(book.DeleteButton());
        EXPECT_EQ(book.List()->rowCount(), 1);
        EXPECT_FALSE(book.DeleteButton()->isEnabled());
        Screenshot(book, "book_one_contact");
        Click(book.DoneButton());
    });
    Choose("Address");
    EXPECT_EQ(Calls(0), std::vector<std::string>{}) << "Done dials nothing";

    // The next start of the phone finds the contact as it was left, and Call dials it.
    Restart();
    SetSettingsStore(store_.get());
    WhenShown<AddressBookDialog>([](AddressBookDialog& book) {
        ASSERT_EQ(book.List()->rowCount(), 1);
        EXPECT_EQ(Cell(book.List(), 0, 0), "Zoë Ng");
        EXPECT_EQ(Cell(book.List(), 0, 1), "sip:zoe@example.org");
        EXPECT_EQ(Cell(book.List(), 0, 4), "2");
        SelectRow(book.List(), 0);
        Click(book.CallButton());
    });
    Choose("Address");
    EXPECT_EQ(Calls(2), (std::vector<std::string>{
                            "SelectLine | line 1",
                            "PlaceCall | line 1 | 'sip:zoe@example.org' | u32 0 | 'sip:zoe@example.org'"}));
    EXPECT_EQ(LoadAddressBook(*store_),
              (std::vector<AddressBookEntry>{{"Zoë Ng", "sip:zoe@example.org", "", 0, 1}}));
}

TEST_F(BookMenuTest, DialledAndReceivedCallsAreKeptAndCanBeCalledBackOrAddedToTheBook) {
    // As the SIP manager reports a placed call, then the far end's answers to it.
    ui_->AddHistoryRecord(LineId(1), 0, CVsString("sip:5551234@example.net"), CVsString("out-1"));
    ui_->SetLineCaller(LineId(1), CVsString(""), CVsString("sip:5551234@example.net"), CVsString("out-1"));
    // A call that comes in through the second proxy; every provisional answer repeats the party.
    ui_->UpdateLineState(LineId(2), 1, CallState::IncomingOffered, false);
    for (int i = 0; i < 2; ++i) {
        ui_->SetLineCaller(LineId(2), CVsString("Carol Ångström"), CVsString("sip:carol@example.net"),
                           CVsString("in-1"));
    }
    const auto dialed = LoadCallHistory(*store_, CallList::Dialed);
    const auto received = LoadCallHistory(*store_, CallList::Received);
    ASSERT_EQ(dialed.size(), 1U) << "the answers to a dialled call update its record";
    EXPECT_EQ(dialed[0].name, "5551234");
    EXPECT_EQ(dialed[0].sipUrl, "sip:5551234@example.net");
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].name, "Carol Ångström");
    EXPECT_EQ(received[0].proxyIndex, 1);
    EXPECT_EQ(received[0].callId, "in-1");

    WhenShown<CallHistoryDialog>([](CallHistoryDialog& history) {
        ASSERT_EQ(history.List()->rowCount(), 1);
        EXPECT_EQ(Cell(history.List(), 0, 4), "1") << "the history shows the proxy as stored";
        SelectRow(history.List(), 0);
        WhenShown<AddressEntryDialog>([](AddressEntryDialog& entry) {
            EXPECT_EQ(entry.NameEdit()->text().toStdString(), "Carol Ångström");
            EXPECT_EQ(entry.SipUrlEdit()->text().toStdString(), "sip:carol@example.net");
            EXPECT_EQ(entry.ProxyList()->currentIndex(), 1);
            Click(entry.DoneButton());
        });
        Click(history.AddButton());
        EXPECT_FALSE(history.CallButton()->isEnabled());
        Screenshot(history, "history_incoming");
        SelectRow(history.List(), 0);
        Click(history.CallButton());
    });
    Choose("Incoming");
    EXPECT_EQ(Calls(2),
              (std::vector<std::string>{
                  "SelectLine | line 1",
                  "PlaceCall | line 1 | 'sip:carol@example.net' | u32 0 | 'sip:carol@example.net'"}));
    EXPECT_EQ(LoadAddressBook(*store_),
              (std::vector<AddressBookEntry>{{"Carol Ångström", "sip:carol@example.net", "", 0, 1}}));

    WhenShown<CallHistoryDialog>([](CallHistoryDialog& history) {
        ASSERT_EQ(history.List()->rowCount(), 1);
        EXPECT_EQ(Cell(history.List(), 0, 0), "5551234");
        Screenshot(history, "history_outgoing");
        SelectRow(history.List(), 0);
        Click(history.CallButton());
    });
    Choose("Outgoing");
    const auto calls = Calls(2);
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[1], "PlaceCall | line 1 | 'sip:5551234@example.net' | u32 0 | 'sip:5551234@example.net'");
}

TEST_F(BookMenuTest, ExportThenImportIntoAnEmptyBookGivesTheSameEntries) {
    const std::vector<AddressBookEntry> book = {
        {"Ann \"Nan\" Lee", "sip:ann@example.com", "1", 1, 0},
        {"Lee, Jr.", "sip:lee@a-b.com", "", 0, 2},
        {"Zoë Ångström", "sip:zoe@example.org", "#7", 2, 3},
        {"Søren 山田", "5551234", "", 0, 1},
    };
    ASSERT_FALSE(SaveAddressBook(*store_, book));
    const auto file = folder_.path() / "contacts.csv";
    AnswerFileDialog(file);
    Choose("Export");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(FileText(file).starts_with("Proxy ID,Name,SIP URL,Phone Type,Speed Dial\r\n"));

    ASSERT_FALSE(SaveAddressBook(*store_, {}));
    const QString message = Import(file);
    EXPECT_EQ(message.toStdString(), "Contacts imported: 4");
    EXPECT_EQ(LoadAddressBook(*store_), book);
}

TEST_F(BookMenuTest, AForeignFileImportsWhatItCanAndSaysWhatItSkipped) {
    const auto file = folder_.path() / "foreign.csv";
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF"
                                             "First Name,Last Name,Mobile Phone,Home Phone\r\n"
                                             "Ann,Lee,+1 (555) 123-4567,\r\n"
                                             ",,5550000,\r\n"
                                             "Bob,Roe,,\r\n"
                                             "Cy,Poe,sip:cy@a-b.com,\"555 1";
    const QString message = Import(file);
    EXPECT_EQ(message.toStdString(),
              "Contacts imported: 3\n"
              "Line 3: skipped, it has no name\n"
              "Line 4: skipped, it has no phone number\n"
              "Line 5: a quote is not closed before the end of the file");
    EXPECT_EQ(LoadAddressBook(*store_), (std::vector<AddressBookEntry>{
                                            {"Ann Lee", "15551234567", "", 2, 0},
                                            {"Cy Poe", "5551", "", 1, 0},
                                            {"Cy Poe", "sip:cy@a-b.com", "", 2, 0},
                                        }));
}

}  // namespace
}  // namespace ringwell::testing
