#pragma once
// Russian locales in three character sets, built for a test into a private
// folder to be passed as LOCPATH: UTF-8, KOI8-R and CP1251.
#include <cstdlib>
#include <string>

inline const char* const RussianLocales[] = {"ru_RU.UTF-8", "ru_RU.KOI8-R", "ru_RU.CP1251"};

// The character set of one of RussianLocales, as iconv names it.
inline std::string CharsetOf(const std::string& locale) { return locale.substr(locale.find('.') + 1); }

// Builds them into `folder`; false when localedef fails.
inline bool BuildRussianLocales(const std::string& folder)
{
    for (const std::string locale : RussianLocales) {
        const std::string command = "localedef -i ru_RU -f " + CharsetOf(locale) + " '" + folder + "/" + locale +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    return true;
}
