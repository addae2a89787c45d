// A settings store over a fresh user folder, and helpers that look at the files it leaves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"
#include "temp_folder.h"

namespace ringwell::testing {

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { std::filesystem::create_directories(folder_.ringwell()); }

    // A new store over the same folder: what the next run of the phone would see, once this one has
    // written what it holds.
    void Restart() {
        store_.reset();
        store_ = std::make_unique<CSettingsStore>();
    }
    // The settings file as it is on the disk once the store has written what it holds.
    [[nodiscard]] const CSettingsRegistry& OnDisk() const {
        store_->Flush();
        return store_->registry();
    }
    [[nodiscard]] bool Stored(std::string_view key) const { return OnDisk().Read(key).has_value(); }
    void LoadIni(std::string_view text) { LoadSettingsText(text, store_->memory(), false, false); }

    // Every byte the phone left in the user's folder, one file after another.
    [[nodiscard]] std::string AllFiles() const {
        store_->Flush();
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
            if (entry.is_regular_file()) all += FileText(entry.path());
        }
        return all;
    }

    TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
};

}  // namespace ringwell::testing
