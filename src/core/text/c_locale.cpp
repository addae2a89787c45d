#include "core/text/c_locale.h"

#include <cstdio>
#include <cstdlib>

namespace ringwell {

locale_t CLocale() {
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr)) {
            // The "C" locale is always there; without it nothing could be formatted reliably.
            std::fputs("cannot create the C locale\n", stderr);
            std::abort();
        }
        return made;
    }();
    return locale;
}

}  // namespace ringwell
