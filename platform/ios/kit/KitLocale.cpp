#include "platform/ios/kit/KitLocale.h"

#include <clocale>
#include <cstdlib>

namespace Kel {

namespace {

const char kFallbackLocale[] = "en_US";

// A locale name without its encoding and modifier ("de_DE.UTF-8@euro"
// gives "de_DE"); empty for the C and POSIX locales, which name no
// language.
std::string LanguageAndRegion(const std::string& name)
{
    const std::string locale = name.substr(0, name.find_first_of(".@"));
    return "C" == locale || "POSIX" == locale ? std::string() : locale;
}

} // anonymous namespace

std::string KitLocale::Identifier()
{
    // The first of these that is set decides, as it does for the C library:
    // LC_ALL=C stands for the C locale whatever LANG says.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* value = std::getenv(variable);
        if (value && *value)
        {
            const std::string locale = LanguageAndRegion(value);
            return locale.empty() ? kFallbackLocale : locale;
        }
    }
    return kFallbackLocale;
}

std::string KitLocale::Language()
{
    const std::string locale = Identifier();
    return locale.substr(0, locale.find('_'));
}

std::string KitLocale::Country()
{
    const std::string locale = Identifier();
    const size_t separator = locale.find('_');
    return std::string::npos == separator ? std::string() : locale.substr(separator + 1);
}

std::string KitLocale::PreferredLanguage()
{
    std::string language;
    if (const char* list = std::getenv("LANGUAGE"))
    {
        const std::string first(list);
        language = LanguageAndRegion(first.substr(0, first.find(':')));
    }
    if (language.empty())
    {
        language = Identifier();
    }
    for (char& c : language)
    {
        if ('_' == c)
        {
            c = '-';
        }
    }
    return language;
}

KitLocaleGuard::KitLocaleGuard()
{
    const char* saved = setlocale(LC_ALL, nullptr);
    fSaved = saved ? saved : "C";
}

KitLocaleGuard::~KitLocaleGuard()
{
    const char* now = setlocale(LC_ALL, nullptr);
    if (!now || fSaved != now)
    {
        setlocale(LC_ALL, fSaved.c_str());
    }
}

} // namespace Kel
