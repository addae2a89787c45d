// A settings store over a fresh user folder, for the address book and call history tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "settings/settings_store.h"
#include "temp_folder.h"

namespace ringwell::testing {

class BookTest : public ::testing::Test {
  protected:
    BookTest() { std::filesystem::create_directories(folder_.ringwell()); }

    // A new store over the same folder: what the next run of the phone would see.
    void Restart() {
        store_.reset();  // what it holds is written first
        store_ = std::make_unique<CSettingsStore>();
    }
    [[nodiscard]] bool Stored(std::string_view key) const {
        store_->Flush();
        return store_->registry().Read(key).has_value();
    }

    TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
};

}  // namespace ringwell::testing
