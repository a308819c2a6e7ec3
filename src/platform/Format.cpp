/*
 * Formats and parses numbers under a C locale object made once and shared, whatever locale the
 * process has set. FormatV splits the format into single conversions, rebuilds each as its own
 * small spec and has vsnprintf print it, then widens the exponent where there is one. The two
 * Append functions reach the same text through to_chars, with no format to read. Parsing hands the
 * locale directly to the strto functions, so it does not switch the thread's locale.
 */
#include "platform/Format.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace platform
{
namespace
{

// Created on the first call and kept for the life of the process, so no caller may free it.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// Switches the calling thread to the C locale for the lifetime of the object.
class ScopedCLocale
{
public:
    // uselocale affects the calling thread alone, unlike setlocale, and returns the locale to
    // restore. Restoring in the destructor also covers the exceptions FormatV throws.
    ScopedCLocale() : m_previous(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_previous); }

private:
    locale_t m_previous;
};

// Widens the exponent of an %e or %g conversion to three digits ("1e+10" -> "1e+010").
void WidenExponent(std::string& text)
{
    size_t e = text.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= text.size())
        return;
    size_t digits = e + 1;
    if (text[digits] == '+' || text[digits] == '-')
        ++digits;
    size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // Three digits, as in "1e+100", are left alone. With "%8g", "   1e+10" grows to nine
    // characters and then loses a leading space, which keeps the width at eight; without padding
    // the text simply gets longer.
    if (end - digits == 2)
    {
        text.insert(digits, 1, '0');
        // A field width padded with spaces keeps its width: take one pad space back.
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        else if (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
}

void AppendFormatted(std::string& out, const char* spec, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatted(std::string& out, const char* spec, ...)
{
    va_list arguments;
    va_start(arguments, spec);
    va_list copy;
    // A va_list can be walked once, and it is needed twice: first to measure, then to print.
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, spec, copy);
    va_end(copy);
    if (length < 0)
    {
        va_end(arguments);
        throw std::invalid_argument("invalid format");
    }
    // The extra character is for the terminating null that vsnprintf writes; the resize below
    // drops it again.
    std::string piece(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(piece.data(), piece.size(), spec, arguments);
    va_end(arguments);
    piece.resize(static_cast<size_t>(length));
    out += piece;
}

} // namespace

void AppendGeneralFloat(std::string& out, float value, int precision)
{
    // As printf's %g in the C locale; a float's exponent has two digits at most, widened to
    // three as above.
    char buffer[48];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                                       std::chars_format::general, precision);
    const size_t size = size_t(written.ptr - buffer);
    const char* exponent = static_cast<const char*>(std::memchr(buffer, 'e', size));
    // A two-digit exponent takes four characters with its 'e' and sign. In "1e+10" the 'e' is at 1
    // and the size is 5, so '0' goes in at index 3. Text without an exponent, "inf" and "nan"
    // included, is appended as it is.
    if (exponent == nullptr || size_t(exponent - buffer) + 4 != size)
    {
        out.append(buffer, size);
        return;
    }
    const size_t digits = size_t(exponent - buffer) + 2;
    out.append(buffer, digits);
    out += '0';
    out.append(buffer + digits, size - digits);
}

void AppendInt(std::string& out, int value)
{
    // The longest int, -2147483648, needs 11 characters. to_chars writes no terminating null, so
    // the end comes from written.ptr.
    char buffer[16];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

// Walks the format one conversion at a time, so each floating conversion can be given
// the wide exponent without touching text that arguments bring in.
std::string FormatV(const char* format, va_list arguments)
{
    if (!format)
        throw std::invalid_argument("null format");
    ScopedCLocale locale;
    va_list args;
    // Arguments are taken from a copy, which leaves the caller's list where it was.
    va_copy(args, arguments);
    std::string out;
    const char* p = format;
    while (*p)
    {
        if (*p != '%')
        {
            const char* next = std::strchr(p, '%');
            size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%')
        {
            out += '%';
            ++p;
            continue;
        }
        // Flags, width and precision; '*' takes an int argument each.
        std::string spec = "%";
        // The test for the end of the text is needed because strchr also finds the terminating
        // null of its own string.
        while (*p && std::strchr("-+ #0'", *p))
            spec += *p++;
        auto takeNumber = [&]()
        {
            if (*p == '*')
            {
                // The argument's value replaces the star, so the rebuilt spec needs one argument
                // only. "%*d" with 5 and 42 becomes "%5d" and prints "   42"; a width of -5 gives
                // "%-5d", aligned left.
                spec += std::to_string(va_arg(args, int));
                ++p;
                return;
            }
            while (*p >= '0' && *p <= '9')
                spec += *p++;
        };
        takeNumber();
        if (*p == '.')
        {
            spec += *p++;
            takeNumber();
        }
        std::string length;
        while (*p && std::strchr("hlLqjzt", *p))
            length += *p++;
        char conversion = *p;
        if (!conversion)
        {
            va_end(args);
            throw std::invalid_argument(std::string("invalid format: ") + start);
        }
        ++p;
        spec += length;
        spec += conversion;
        const char* s = spec.c_str();
        switch (conversion)
        {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
            // The type named in va_arg must match what the caller passed, so the length decides
            // it. Values of type char and short arrive promoted to int, which is why h and hh take
            // the last branch.
            if (length == "ll" || length == "q" || length == "j")
                AppendFormatted(out, s, va_arg(args, long long));
            else if (length == "l" || length == "z" || length == "t")
                AppendFormatted(out, s, va_arg(args, long));
            else
                AppendFormatted(out, s, va_arg(args, int));
            break;
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'f':
        case 'F':
        case 'a':
        case 'A':
        {
            std::string piece;
            if (length == "L")
                AppendFormatted(piece, s, va_arg(args, long double));
            else
                AppendFormatted(piece, s, va_arg(args, double));
            // %f prints no exponent, and %a writes a binary one after 'p', so neither is widened.
            if (conversion == 'e' || conversion == 'E' || conversion == 'g' || conversion == 'G')
                WidenExponent(piece);
            out += piece;
            break;
        }
        case 's':
        {
            const char* text = va_arg(args, const char*);
            AppendFormatted(out, s, text ? text : "(null)");
            break;
        }
        case 'p':
            AppendFormatted(out, s, va_arg(args, void*));
            break;
        // Unlisted conversions are refused, %n among them, since the type of their argument is not
        // known here.
        default:
            va_end(args);
            throw std::invalid_argument(std::string("invalid format: ") + start);
        }
    }
    va_end(args);
    return out;
}

double ParseDouble(const char* text, const char** end)
{
    char* stop = nullptr;
    double value = strtod_l(text, &stop, CLocale());
    if (end)
        *end = stop;
    return value;
}

long long ParseInteger(const char* text, const char** end, int base)
{
    char* stop = nullptr;
    long long value = strtoll_l(text, &stop, base, CLocale());
    if (end)
        *end = stop;
    return value;
}

// Clamps instead of wrapping: "3000000000" gives INT_MAX. Numbers too large even for long long
// still clamp correctly, because strtoll stops at that type's own limits.
int ToInt(const std::string& text)
{
    long long value = ParseInteger(text.c_str());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace platform
