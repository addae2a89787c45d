// The "C" locale as an object, so that formatting and number reading never follow the user's locale.
#pragma once

#include <locale.h>

namespace ringwell {

// Created once and kept for the life of the process.
[[nodiscard]] locale_t CLocale();

// Makes the calling thread format and read numbers in the "C" locale until the scope ends.
class CLocaleScope {
  public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};

}  // namespace ringwell
