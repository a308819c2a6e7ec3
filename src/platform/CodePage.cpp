/*
 * Converts text between code pages in two steps: the source bytes are decoded to UTF-32, which is
 * then encoded for the target. Windows-1252, also reached as code pages 0 and 3, goes through a
 * table kept here, while the others get an iconv converter opened for that one step. Input that
 * does not convert is replaced and the work goes on, but a code page that no iconv name opens
 * raises an error.
 */
#include "platform/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <string_view>
#include <system_error>

namespace platform
{
namespace
{

// iconv names of the code pages whose name is not simply "CP" or "IBM" and the number.
struct CodePageName
{
    int codePage;
    const char* name;
};
constexpr CodePageName kIconvNames[] = {
    {708, "ISO-8859-6"},     {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"}, {12000, "UTF-32LE"},    {12001, "UTF-32BE"},    {20127, "ASCII"},
    {20866, "KOI8-R"},       {20932, "EUC-JP"},      {21866, "KOI8-U"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"}, {38598, "ISO-8859-8"},  {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},  {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},
    {51936, "EUC-CN"},       {51949, "EUC-KR"},      {54936, "GB18030"},     {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// The byte order is spelled out because char32_t buffers are handed to iconv as raw bytes; plain
// "UTF-32" could also bring a byte order mark into the text.
constexpr std::string_view kUtf32 = "UTF-32LE";

// Owns one iconv handle. iconv_open reports failure as -1, not null, so Valid() must be checked
// before Handle() is used, and the destructor closes nothing after a failed open.
class Converter
{
public:
    Converter(const std::string& to, const std::string& from)
        : m_handle(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Converter()
    {
        if (Valid())
            iconv_close(m_handle);
    }
    // A copy would close the same handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Opens a converter between UTF-32 and the code page, in the direction asked.
std::unique_ptr<Converter> OpenConverter(int codePage, bool toUnicode)
{
    if (codePage == 0 || codePage == 3) // the process's and the thread's ANSI code page
        codePage = kCodePageWindows1252;
    if (codePage == 1) // the OEM code page
        codePage = 437;
    // Room for one table name plus the "CP" and "IBM" forms. This holds because each number
    // appears once in kIconvNames; a second row for the same number would overrun the array.
    std::string candidates[3];
    int count = 0;
    for (const CodePageName& entry : kIconvNames)
        if (entry.codePage == codePage)
            candidates[count++] = entry.name;
    candidates[count++] = "CP" + std::to_string(codePage);
    candidates[count++] = "IBM" + std::to_string(codePage);
    // The first name iconv accepts wins. Code page 850 has no table row, so "CP850" is tried and
    // then "IBM850".
    for (int i = 0; i < count; ++i)
    {
        auto converter = toUnicode
                             ? std::make_unique<Converter>(std::string(kUtf32), candidates[i])
                             : std::make_unique<Converter>(candidates[i], std::string(kUtf32));
        if (converter->Valid())
            return converter;
    }
    throw std::system_error(EINVAL, std::generic_category(),
                            "Code page " + std::to_string(codePage) + " cannot be converted");
}

// Windows-1252 decodes its five unassigned bytes to the code points of the same value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u32string DecodeCp1252(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    // The bytes are read as unsigned, since a negative char would miss the 0x80 to 0x9F range.
    // Byte 0x80 takes entry 0, U+20AC, while 0xE9 stays U+00E9.
    for (unsigned char c : text)
        out += (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : static_cast<char32_t>(c);
    return out;
}

std::string EncodeCp1252(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
    {
        char byte = '?';
        // Outside 0x80 to 0x9F the byte equals the code point. Other characters are looked up in
        // reverse: U+2122 sits at index 25 and gives 0x99, and one that is not in the table keeps
        // the '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            byte = static_cast<char>(c);
        else
            for (int i = 0; i < 32; ++i)
                if (kCp1252High[i] == c)
                    byte = static_cast<char>(0x80 + i);
        out += byte;
    }
    return out;
}

std::u32string Decode(const std::string& text, int codePage)
{
    if (codePage == 0 || codePage == 3 || codePage == kCodePageWindows1252)
        return DecodeCp1252(text);
    std::unique_ptr<Converter> converter = OpenConverter(codePage, true);
    std::u32string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char32_t buffer[256];
    // iconv moves in and inLeft forward itself. A full buffer stops it with E2BIG, which is no
    // error here: the next round goes on with an empty buffer.
    while (inLeft > 0)
    {
        char* outPos = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t result = iconv(converter->Handle(), &in, &inLeft, &outPos, &outLeft);
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(char32_t));
        if (result == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // An undecodable or cut-off sequence stands as one replacement character.
            out += U'\uFFFD';
            // iconv leaves in at the bad sequence, so a byte must be skipped or the loop would
            // never end.
            ++in;
            --inLeft;
            iconv(converter->Handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string Encode(const std::u32string& text, int codePage)
{
    if (codePage == 0 || codePage == 3 || codePage == kCodePageWindows1252)
        return EncodeCp1252(text);
    std::unique_ptr<Converter> converter = OpenConverter(codePage, false);
    std::string out;
    auto convert = [&](const char32_t* data, size_t count) -> bool
    {
        char* in = reinterpret_cast<char*>(const_cast<char32_t*>(data));
        size_t inLeft = count * sizeof(char32_t);
        char buffer[1024];
        while (inLeft > 0)
        {
            char* outPos = buffer;
            size_t outLeft = sizeof buffer;
            size_t result = iconv(converter->Handle(), &in, &inLeft, &outPos, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    };
    for (size_t start = 0; start < text.size();)
    {
        // Convert runs; a character the target cannot hold becomes '?'.
        size_t end = start;
        // Characters go in one at a time, and convert has already appended those that succeed, so
        // end stops on the first one that fails. For "a", U+4E00, "b" to code page 437, 'a' is
        // written, the second becomes '?', and the next round starts at 'b'.
        while (end < text.size() && convert(&text[end], 1))
            ++end;
        if (end < text.size())
        {
            iconv(converter->Handle(), nullptr, nullptr, nullptr, nullptr);
            const char32_t question = U'?';
            convert(&question, 1);
            ++end;
        }
        start = end;
    }
    // Shift sequences back to the initial state (stateful encodings such as ISO-2022).
    char tail[16];
    char* tailPos = tail;
    size_t tailLeft = sizeof tail;
    iconv(converter->Handle(), nullptr, nullptr, &tailPos, &tailLeft);
    // A stateless target writes nothing here, so tailLeft stays at 16 and nothing is added.
    out.append(tail, sizeof tail - tailLeft);
    return out;
}

} // namespace

// The source is decoded first, so an unknown source code page throws before the target is looked
// at. Equal code pages are not short-cut: the text still passes through both steps, and bad input
// is replaced.
std::string ConvertCodePage(const std::string& text, int sourceCodePage, int targetCodePage)
{
    return Encode(Decode(text, sourceCodePage), targetCodePage);
}

} // namespace platform
