// Kel::KitLocale: the user's locale, the counterpart of the device's
// current locale and preferred languages, read from the environment: the
// locale of LC_ALL, LC_MESSAGES or LANG (the first one set), and the
// preferred languages of LANGUAGE.
//
// A phone always has a locale, and games rely on it (they lower-case the
// language, look the country up in a table). Where the environment names
// none (nothing set, or the C or POSIX locale, C.UTF-8 included, as on many
// build machines and services) the user's locale is English in the United
// States.
#ifndef KEL_PLATFORM_IOS_KIT_KITLOCALE_H
#define KEL_PLATFORM_IOS_KIT_KITLOCALE_H

#include <string>

namespace Kel {

class KitLocale
{
public:
    // "ll_CC" (language and region), or "ll" for a locale that names no
    // region; never empty.
    static std::string Identifier();
    // "ll"; never empty.
    static std::string Language();
    // "CC"; empty only for a locale that names no region.
    static std::string Country();
    // The first of the user's preferred languages, "ll-CC" or "ll": the
    // first entry of LANGUAGE, else the locale's; never empty.
    static std::string PreferredLanguage();
};

// Keeps the process's C locale as it was across the start of a library
// that sets it from the environment (GTK does, and what it sets would stay
// for the process): the locale found when the guard is made is put back
// when it goes. The engine, Lua and games read numbers, compare and case
// texts in the C locale, which a phone never changes; under a German
// environment tostring(1.5) would otherwise become "1,5".
class KitLocaleGuard
{
public:
    KitLocaleGuard();
    ~KitLocaleGuard();
    KitLocaleGuard(const KitLocaleGuard&) = delete;
    KitLocaleGuard& operator=(const KitLocaleGuard&) = delete;

private:
    std::string fSaved; // setlocale's name of every category
};

} // namespace Kel

#endif
