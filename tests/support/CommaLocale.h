#pragma once
// Switches the process to a locale whose decimal separator is a comma for one test, so that
// tests show numbers are read and written in the C locale whatever the host sets.

#include <clocale>
#include <string>

class ScopedCommaLocale
{
public:
    ScopedCommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        // The install script generates de_DE.UTF-8.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
    }
    ~ScopedCommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // Whether the comma locale is in effect; without it a test proves nothing.
    static bool Active() { return std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string m_saved;
};
