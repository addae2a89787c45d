#include "ui/dialogs/address_book.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "book_fixture.h"

namespace ringwell {
namespace {

using testing::BookTest;

class AddressBook : public BookTest {
  protected:
    void StoreEntry(std::size_t n, std::string_view name) {
        const auto k = std::to_string(n);
        store_->SetSettingInt("address_book:ProxyID" + k, 0, false);
        store_->SetSetting("address_book:CallerIDName" + k, name, false);
        store_->SetSetting("address_book:CallerIDSIPURL" + k, std::string("sip:") + std::string(name), false);
    }
    [[nodiscard]] std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : LoadAddressBook(*store_)) names.push_back(entry.name);
        return names;
    }
};

TEST_F(AddressBook, SavedEntriesComeBackAfterARestartUnderTheStoredKeys) {
    EXPECT_TRUE(LoadAddressBook(*store_).empty());
    const std::vector<AddressBookEntry> entries = {
        {"Ann", "sip:ann@example.com", "12", 2, 1},
        {"Bo \"the\" Ek, Jr.", "sip:bo@example.com", "", 1, 0},
    };
    ASSERT_FALSE(SaveAddressBook(*store_, entries));
    Restart();
    EXPECT_EQ(LoadAddressBook(*store_), entries);
    // Proxy "2" is stored as index 1.
    EXPECT_EQ(store_->GetSettingInt("address_book:ProxyID1", 99), 1U);
    EXPECT_EQ(store_->GetSetting("address_book:CallerIDSIPURL2", "").str(), "sip:bo@example.com");
    EXPECT_EQ(store_->GetSettingInt("address_book:Type1", 99), 2U);
    EXPECT_EQ(store_->GetSetting("address_book:SpeedDial1", "").str(), "12");
    ASSERT_TRUE(LoadAddressBookEntry(*store_, 2));
    EXPECT_FALSE(LoadAddressBookEntry(*store_, 3));
}

TEST_F(AddressBook, ADeletedContactLeavesNothingBehind) {
    StoreEntry(1, "Ann");
    StoreEntry(2, "Bo");
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{LoadAddressBook(*store_)[1]}));
    EXPECT_EQ(Names(), std::vector<std::string>{"Bo"});
    for (const auto* field : {"ProxyID2", "CallerIDName2", "CallerIDSIPURL2", "Type2", "SpeedDial2"}) {
        EXPECT_FALSE(Stored(std::string("address_book:") + field)) << field;
    }
    ASSERT_FALSE(SaveAddressBook(*store_, {}));
    Restart();
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(Stored("address_book:ProxyID1"));
}

TEST_F(AddressBook, ASavedShorterListRemovesEveryEntryBehindIt) {
    for (std::size_t n = 1; n <= 4; ++n) StoreEntry(n, "n" + std::to_string(n));
    StoreEntry(6, "hidden");
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{LoadAddressBook(*store_)[0]}));
    // Entries 3 and 4 do not come back when an append fills number 2; the one above the gap does.
    ASSERT_FALSE(AppendAddressBookEntry(*store_, {"new", "sip:new", "", 0, 0}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"n1", "new"}));
    for (const auto* key : {"address_book:CallerIDName3", "address_book:ProxyID4"})
        EXPECT_FALSE(Stored(key)) << key;
    EXPECT_TRUE(Stored("address_book:ProxyID6"));
}

TEST_F(AddressBook, AGapHidesLaterEntriesUntilAnAppendFillsIt) {
    StoreEntry(1, "Ann");
    StoreEntry(2, "Bo");
    StoreEntry(4, "Dee");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bo"}));
    ASSERT_FALSE(AppendAddressBookEntry(*store_, {"Cy", "sip:cy", "", 0, 3}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bo", "Cy", "Dee"}));
    // The next append goes past the entry that came back into view.
    ASSERT_FALSE(AppendAddressBookEntries(
        *store_, std::vector<AddressBookEntry>{{"Eve", "sip:eve", "", 0, 0}, {"Fay", "sip:fay", "", 0, 0}}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bo", "Cy", "Dee", "Eve", "Fay"}));
}

TEST_F(AddressBook, ANonNumericProxyTextReadsAsMinusOne) {
    ASSERT_FALSE(SaveAddressBook(*store_, std::vector<AddressBookEntry>{{"Ann", "sip:ann", "", 0, -1}}));
    EXPECT_EQ(LoadAddressBook(*store_).at(0).proxyIndex, -1);
}

TEST(PhoneTypes, NamesFollowTheTypeTable) {
    const struct {
        std::uint32_t type;
        std::string_view name;
    } cases[] = {{0, "Work"}, {1, "Home"}, {2, "Cell"}, {3, ""}, {4, "Work"}, {7, "Work"}};
    for (const auto& c : cases) EXPECT_EQ(GetPhoneTypeName(c.type), c.name) << c.type;
    EXPECT_EQ(PhoneTypeNames().size(), 3U);
}

// The phone killed at any moment while it saves: each round's child changes the account's proxy and
// rewrites the book for ever, growing and shrinking the list, and is killed at a random moment once its
// first save is done. What the next start reads always holds the account, with one of its proxies, and
// every contact that was there before.
TEST_F(AddressBook, KilledWhileSavingItNeverLosesAnAccountOrAContact) {
    std::vector<AddressBookEntry> kept;
    for (int i = 0; i < 200; ++i)
        kept.push_back(
            {"Contact " + std::to_string(i), "sip:c" + std::to_string(i) + "@example.com", "", 0, 0});
    store_->SetSetting("general:Username", "ann", false);
    store_->SetSetting("general:ProxyServer", "sip.example.net", false);
    ASSERT_FALSE(SaveAddressBook(*store_, kept));
    // Everything is on the disk, and the store's writer has ended: a child forked from a process of one
    // thread may start threads of its own.
    store_.reset();

    std::mt19937 random(2026);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    for (int round = 0; round < 40; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            CSettingsStore store;
            for (std::uint32_t n = 1;; ++n) {
                store.SetSettingInt("general:SavedRound", n, false);
                store.SetSetting("general:ProxyServer", n % 2 == 0 ? "sip.example.net" : "sip2.example.net",
                                 false);
                (void)(n % 2 == 0
                           ? AppendAddressBookEntry(store, {"Extra", "sip:extra@example.com", "", 0, 0})
                           : SaveAddressBook(store, kept));
                if (n == 1 && (::write(saved[1], "s", 1) != 1 || ::close(saved[1]) != 0)) ::_exit(1);
            }
        }
        ::close(saved[1]);
        char mark = 0;
        ASSERT_EQ(::read(saved[0], &mark, 1), 1) << "the child never saved";
        ::close(saved[0]);
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        Restart();
        ASSERT_EQ(store_->GetSetting("general:Username", "").str(), "ann") << "round " << round;
        const std::string proxy = store_->GetSetting("general:ProxyServer", "").str();
        ASSERT_TRUE(proxy == "sip.example.net" || proxy == "sip2.example.net") << "round " << round;
        const auto book = LoadAddressBook(*store_);
        ASSERT_GE(book.size(), kept.size()) << "round " << round;
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), book.begin())) << "round " << round;
        EXPECT_GE(store_->GetSettingInt("general:SavedRound", 0), 1U) << "round " << round;
    }
}

}  // namespace
}  // namespace ringwell
