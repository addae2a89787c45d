#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <future>

#include "settings/setting_address.h"
#include "settings/settings_accessors.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class Store : public SettingsTest {
  protected:
    // Writes a value straight into the persisted layer, as an earlier run would have left it.
    void Persist(std::string_view key, const RegistryValue& value) {
        ASSERT_FALSE(store_->registry().Write(key, value));
    }
    [[nodiscard]] std::optional<RegistryValue> Persisted(std::string_view key) const {
        return OnDisk().Read(key);
    }
};

TEST_F(Store, SourcesOverrideEachOtherInOrder) {
    // Which layers hold the setting, and what a text read and a number read then give.
    const struct {
        bool registry;
        bool memory;
        bool permanent;
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {false, false, false, "default", 99}, {false, true, false, "2", 2},
        {true, false, false, "1", 1},         {true, true, false, "1", 1},
        {true, true, true, "2", 2},           {true, false, true, "default", 99},
    };
    for (const auto& c : cases) {
        Restart();
        store_->registry().Delete("s:text");
        store_->registry().Delete("s:number");
        if (c.registry) {
            Persist("s:text", RegistryValue::String("1"));
            Persist("s:number", RegistryValue::Dword(1));
        }
        if (c.memory) LoadIni("[s]\ntext=2\nnumber=2");
        if (c.permanent) LoadIni("[permanent]\ns:text=1\ns:number=1");
        SCOPED_TRACE(::testing::Message() << c.registry << c.memory << c.permanent);
        EXPECT_EQ(store_->GetSetting("S:TEXT", "default"), c.text);
        EXPECT_EQ(store_->GetSettingInt("s:number", 99), c.number);
    }
}

TEST_F(Store, AValueOfTheWrongKindIsFoundInMemoryOnly) {
    Persist("s:n", RegistryValue::String("5"));
    LoadIni("[s]\nn=7");
    EXPECT_EQ(store_->GetSettingInt("s:n", 0), 7U);
    EXPECT_EQ(store_->GetSetting("s:n", ""), "5");
}

TEST_F(Store, MinusOneInTheIniReadsAsMinusOne) {
    LoadIni("[general]\nShouldRegister=-1");
    EXPECT_EQ(static_cast<std::int32_t>(store_->GetSettingInt("general:ShouldRegister", 0)), -1);
    EXPECT_TRUE(store_->GetSettingBool("general:ShouldRegister", false));
}

TEST_F(Store, WritesCompareWithTheLayerTheyGoTo) {
    // Absent everywhere: an empty text and a 0 are still written.
    store_->SetSetting("s:empty", "", false);
    store_->SetSettingInt("s:zero", 0, false);
    EXPECT_EQ(Persisted("s:empty"), RegistryValue::String(""));
    EXPECT_EQ(Persisted("s:zero"), RegistryValue::Dword(0));

    // Equal to a memory override: the value must still reach the disk, or a restart loses it.
    store_->SetSetting("s:name", "Ann", true);
    store_->SetSetting("s:name", "Ann", false);
    store_->SetSettingInt("s:count", 3, true);
    store_->SetSettingInt("s:count", 3, false);
    Restart();
    EXPECT_EQ(store_->GetSetting("s:name", ""), "Ann");
    EXPECT_EQ(store_->GetSettingInt("s:count", 0), 3U);

    // Equal to the persisted value: the file is not touched.
    const auto file = folder_.ringwell() / "current-user.registry";
    const auto before = std::filesystem::last_write_time(file);
    std::filesystem::last_write_time(file, before - std::chrono::hours(1));
    store_->SetSetting("s:name", "Ann", false);
    store_->SetSettingInt("s:count", 3, false);
    EXPECT_EQ(std::filesystem::last_write_time(file), before - std::chrono::hours(1));

    // A memory-only write of the value the registry holds still takes the registry value away.
    store_->SetSetting("s:name", "Ann", true);
    EXPECT_FALSE(Persisted("s:name"));
    EXPECT_EQ(store_->GetSetting("s:name", ""), "Ann");
}

TEST_F(Store, RestoreBringsBackTheValueBeforeTheFirstOverride) {
    LoadIni("[s]\nk=ini");
    Persist("s:k", RegistryValue::String("disk"));
    store_->SetSetting("s:k", "one", true);
    EXPECT_FALSE(Persisted("s:k"));
    store_->SetSetting("s:k", "two", true);
    EXPECT_EQ(store_->GetSetting("s:k", ""), "two");
    store_->RestoreSetting("s:k");
    EXPECT_EQ(store_->GetSetting("s:k", ""), "ini");

    // A key that memory never held goes away again.
    store_->SetSettingInt("s:new", 4, true);
    store_->RestoreSetting("s:new");
    EXPECT_EQ(store_->GetSettingInt("s:new", 9), 9U);

    // Never overridden: only the persisted value goes.
    LoadIni("[s]\nplain=ini");
    Persist("s:plain", RegistryValue::String("disk"));
    store_->RestoreSetting("s:plain");
    EXPECT_FALSE(Persisted("s:plain"));
    EXPECT_EQ(store_->GetSetting("s:plain", ""), "ini");
}

// A list of settings written as one: each key as SetSetting or RestoreSetting would leave it, in a single
// replacement of the file, and no replacement at all when nothing changes.
TEST_F(Store, SeveralWritesGoToTheFileAsOne) {
    LoadIni("[s]\nover=ini\nkept=ini");
    Persist("s:gone", RegistryValue::String("disk"));
    Persist("s:same", RegistryValue::String("same"));
    store_->SetSetting("s:over", "memory", true);
    const auto file = folder_.ringwell() / "current-user.registry";
    const auto inode = [&file] {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inode();

    const std::vector<CSettingsStore::TextWrite> writes = {{"s:new", "1"},
                                                           {"s:same", "same"},
                                                           {"s:gone", std::nullopt},
                                                           {"s:over", std::nullopt},
                                                           {"s:kept", "2"}};
    store_->SetSettings(writes);
    ASSERT_FALSE(store_->Flush());
    EXPECT_NE(inode(), before);
    EXPECT_EQ(store_->GetSetting("s:over", ""), "ini") << "the memory override was not undone";
    Restart();
    EXPECT_EQ(store_->GetSetting("s:new", ""), "1");
    EXPECT_EQ(store_->GetSetting("s:same", ""), "same");
    EXPECT_FALSE(Persisted("s:gone"));
    EXPECT_EQ(store_->GetSetting("s:kept", ""), "2");

    const auto unchanged = inode();
    store_->SetSettings(writes);
    ASSERT_FALSE(store_->Flush());
    EXPECT_EQ(inode(), unchanged) << "a list that changes nothing rewrote the file";
}

TEST_F(Store, PermanentMarks) {
    LoadIni("[permanent]\ns:a=1\n");
    LoadIni("[s]\nb=1\nc=1\n[permanent:s]\nc=0");
    EXPECT_TRUE(store_->HasPermanentSetting("s:a"));
    EXPECT_TRUE(store_->HasPermanentSetting("s:c"));  // a mark entry counts whatever its value
    EXPECT_FALSE(store_->HasPermanentSetting("s:b"));
    EXPECT_FALSE(store_->HasPermanentSetting("permanent:s:a"));
    EXPECT_FALSE(store_->HasPermanentSetting(""));
    Persist("permanent:s:b", RegistryValue::Dword(1));
    EXPECT_TRUE(store_->HasPermanentSetting("s:b"));
    store_->ClearPermanentSetting("s:a");
    EXPECT_FALSE(store_->HasPermanentSetting("s:a"));
}

TEST_F(Store, AnUnwritableFolderIsReportedAndTheValueHoldsForTheRun) {
    Persist("s:k", RegistryValue::String("old"));
    // A folder in the way of the temporary file makes every write fail, as a full disk would.
    const auto blocker = folder_.ringwell() / "current-user.registry.tmp";
    std::filesystem::create_directory(blocker);
    ::testing::internal::CaptureStderr();
    store_->SetSetting("s:k", "new", false);
    store_->SetSettingInt("s:n", 5, false);
    store_->SetSetting("s:gone", "x", true);
    EXPECT_TRUE(store_->Flush()) << "the write's failure is told";
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\"s:k\" could not be saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("new"), std::string::npos) << "values are never logged";
    EXPECT_EQ(store_->GetSetting("s:k", ""), "new");
    EXPECT_EQ(store_->GetSettingInt("s:n", 0), 5U);
    EXPECT_EQ(Persisted("s:k"), RegistryValue::String("old"));  // the file is as it was

    std::filesystem::remove(blocker);
    store_->SetSetting("s:k", "newer", false);
    Restart();
    EXPECT_EQ(store_->GetSetting("s:k", ""), "newer");
}

// Holds the lock under which every writer of the settings file replaces it, as a slow disk would.
class HeldFileLock {
  public:
    explicit HeldFileLock(const std::filesystem::path& file) {
        fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;
    ~HeldFileLock() { Release(); }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// While the file is being written, a writer of a setting and every reader go on: they see the new
// values at once, and the disk gets the last of them.
TEST_F(Store, WritesWaitForNoDiskAndTheLastWriteReachesIt) {
    const auto file = folder_.ringwell() / "current-user.registry";
    store_->SetSetting("s:k", "before", false);
    store_->Flush();
    HeldFileLock slowDisk(file);
    auto writes = std::async(std::launch::async, [&] {
        for (const char* value : {"one", "two", "three"}) store_->SetSetting("s:k", value, false);
        store_->SetSettingInt("s:n", 7, false);
        store_->RestoreSetting("s:gone");
    });
    const bool returned = writes.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    std::string seen;
    if (returned) {
        auto read = std::async(std::launch::async, [&] { return store_->GetSetting("s:k", "").str(); });
        if (read.wait_for(std::chrono::seconds(5)) == std::future_status::ready) seen = read.get();
    }
    slowDisk.Release();
    writes.wait();
    EXPECT_TRUE(returned) << "a persisted write waited for the disk";
    EXPECT_EQ(seen, "three");
    EXPECT_EQ(Persisted("s:k"), RegistryValue::String("three"));
    EXPECT_EQ(Persisted("s:n"), RegistryValue::Dword(7));
    Restart();
    EXPECT_EQ(store_->GetSetting("s:k", ""), "three");
}

TEST_F(Store, ADamagedRegistryFileIsKeptAsideAndReported) {
    const auto file = folder_.ringwell() / "current-user.registry";
    { std::ofstream(file) << "not a registry file\n"; }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store_->GetSetting("s:k", "default"), "default");
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("could not be read"), std::string::npos) << log;
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.ringwell())) {
        if (entry.path().filename().string().starts_with("current-user.registry.unreadable") &&
            testing::FileText(entry.path()) == "not a registry file\n") {
            keptAside = true;
        }
    }
    EXPECT_TRUE(keptAside);
}

TEST_F(Store, FreeAccessorsReachTheProgramStoreOnceNamed) {
    EXPECT_EQ(GetSetting("s:k", "d"), "d");
    SetSettingInt("s:n", 1, false);  // no store yet: nothing happens
    SetSettingsStore(store_.get());
    SetSetting("s:k", "v", true);
    EXPECT_EQ(GetSetting("s:k", "d"), "v");
    SetSettingBool("s:b", true, false);
    EXPECT_TRUE(GetSettingBool("s:b", false));
    SetSettingsStore(nullptr);
    EXPECT_EQ(GetSetting("s:k", "d"), "d");
}

TEST_F(Store, AddressesAndPorts) {
    LoadIni("[hosts]\nListenSIPAddress=10.1.2.3\nListenSIPPort=5070\nWithPort=10.1.2.4:7000");
    const struct {
        const char* addressKey;
        const char* portKey;
        std::uint32_t address;
        std::uint16_t port;
    } cases[] = {
        {"hosts:ListenSIPAddress", "hosts:ListenSIPPort", 0x0A010203, 5070},
        {"hosts:ListenSIPAddress", "hosts:Absent", 0x0A010203, 5060},
        {"hosts:WithPort", "hosts:Absent", 0x0A010204, 7000},
        {"hosts:Absent", "hosts:Absent", 0, 5060},
    };
    for (const auto& c : cases) {
        CVsInetAddress address;
        GetSettingAddress(*store_, c.addressKey, address, "0.0.0.0", 0);
        ApplyPortSetting(*store_, c.portKey, address, 5060);
        EXPECT_EQ(address.GetAddress(), c.address) << c.addressKey;
        EXPECT_EQ(address.GetPort(), c.port) << c.addressKey;
    }
}

}  // namespace
}  // namespace ringwell
