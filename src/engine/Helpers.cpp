/*
 * Implements the shared text helpers: trimming, ASCII case mapping, replacing, escaping, splitting
 * and joining, code page lookup and conversion, and the text form of GUIDs. The functions work on
 * single bytes and keep no state between calls, except the name table for code pages, which is
 * built on first use and only read afterwards. Larger helpers rest on the small ones: splitting
 * uses replacing and trimming, and the lenient code page lookup normalises its name before it
 * calls the exact one.
 */
#include "engine/Helpers.h"

#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/Text.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{

// A fixed list instead of the C library's test: the result does not depend on the locale, and
// bytes from 0x80 up never count as white space, even where char is signed.
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void TrimRight(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1]))
        --end;
    text.erase(end);
}

void Trim(std::string& text)
{
    // Cutting the end first leaves fewer characters to move when the front is erased; a text of
    // white space alone is already empty after this step.
    TrimRight(text);
    size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start]))
        ++start;
    text.erase(0, start);
}

char LowerAsciiChar(char c)
{
    // Bytes outside A to Z pass unchanged, so accented letters of a code page keep their case.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string Trimmed(std::string text)
{
    Trim(text);
    return text;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerAsciiChar(c);
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position without advancing, so the loop below would
    // never end.
    if (from.empty())
        return;
    // Built anew in one pass: replacing in place moves the rest of the text each time.
    std::string result;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start))
    {
        result.append(text, start, at - start);
        result += to;
        // The search resumes behind the match in the source text, so inserted text is never
        // searched again: replacing "a" by "aa" in "aba" gives "aabaa" and ends.
        start = at + from.size();
    }
    // A match moves start to at least 1 because from is not empty, so 0 means that nothing was
    // found and text stays as it is.
    if (start == 0)
        return;
    result.append(text, start, std::string::npos);
    text.swap(result);
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // va_end has to run on both ways out, also when the formatting throws; the exception then goes
    // on to the caller.
    try
    {
        std::string text = platform::FormatV(format, arguments);
        va_end(arguments);
        return text;
    }
    catch (...)
    {
        va_end(arguments);
        throw;
    }
}

std::string AddTrailingBackslash(const std::string& path)
{
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    // The separator added is '/', although a backslash at the end is accepted as one too.
    return path + '/';
}

void RemoveCharacters(std::string& text, const std::string& set)
{
    std::erase_if(text, [&](char c) { return set.find(c) != std::string::npos; });
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare clips the range to the length of text, so a text shorter than the prefix compares
    // unequal and does not throw.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The length check also keeps the loop below from reading past the end of text.
    if (prefix.empty() || text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAsciiChar(text[i]) != LowerAsciiChar(prefix[i]))
            return false;
    return true;
}

bool EscapeControlChars(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    for (char c : text)
    {
        // The backslash is escaped along with the control characters; otherwise a literal
        // backslash followed by 't' could not be told from an escaped tab when read back.
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\r' ? "\\r"
                             : c == '\n' ? "\\n"
                                         : nullptr;
        if (escape)
        {
            out += escape;
            replaced = true;
        }
        else
            out += c;
    }
    text.swap(out);
    return replaced;
}

bool UnescapeControlChars(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        // A backslash that ends the text has no partner and is copied as it is.
        if (c == '\\' && i + 1 < text.size())
        {
            char next = text[i + 1];
            char plain = next == 't'    ? '\t'
                         : next == 'r'  ? '\r'
                         : next == 'n'  ? '\n'
                         : next == '\\' ? '\\'
                                        : 0;
            // Zero marks a character that forms no escape; the backslash is then copied below and
            // the next character gets its own turn.
            if (plain)
            {
                out += plain;
                // Skips the second character of the pair, so the second of two backslashes cannot
                // start another escape.
                ++i;
                replaced = true;
                continue;
            }
        }
        out += c;
    }
    text.swap(out);
    return replaced;
}

void SplitString(const std::string& source, std::vector<std::string>& list,
                 const std::string& separator, bool trimEndFirst, bool lineBreaksSeparate)
{
    // Works on a copy, so source stays unchanged and may even be an element of list, which can
    // reallocate while parts are appended.
    std::string text = source;
    if (trimEndFirst)
        TrimRight(text);
    // When CR LF is itself the separator there is nothing to convert, and the first replacement
    // would merge two line breaks in a row, losing the empty part between them.
    if (lineBreaksSeparate && separator != "\r\n")
    {
        // Must come before the plain replacement: with "," the text "a,", CR LF, "b" becomes "a,b"
        // and gives two parts, while the other order would give "a,,b" and an empty part in the
        // middle.
        ReplaceAll(text, separator + "\r\n", separator);
        ReplaceAll(text, "\r\n", separator);
    }
    Trim(text);
    // A text that is blank after trimming adds nothing to list, not even an empty part.
    if (text.empty())
        return;
    if (separator.empty())
    {
        list.push_back(text);
        return;
    }
    size_t start = 0;
    for (;;)
    {
        size_t found = text.find(separator, start);
        // Empty parts are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "". The last
        // part runs to the end of the text.
        list.push_back(Trimmed(
            text.substr(start, found == std::string::npos ? std::string::npos : found - start)));
        if (found == std::string::npos)
            break;
        start = found + separator.size();
    }
}

void JoinStrings(const std::vector<std::string>& list, std::string& output,
                 const std::string& separator, bool skipEmpty)
{
    bool first = true;
    for (const std::string& item : list)
    {
        if (skipEmpty && item.empty())
            continue;
        // Tracks the first item written, not the first in the list, so skipped empty strings at
        // the front leave no leading separator. Existing content of output gets no separator
        // either.
        if (!first)
            output += separator;
        output += item;
        first = false;
    }
}

void SplitAtFirst(const std::string& text, const std::string& separator, std::string& before,
                  std::string& after)
{
    size_t found = separator.empty() ? std::string::npos : text.find(separator);
    if (found == std::string::npos)
    {
        before = text;
        after.clear();
        return;
    }
    // Taken before either output is written, since before or after may be the same string as text.
    std::string rest = text.substr(found + 1);
    before = text.substr(0, found);
    after = std::move(rest);
}

std::string WithCrLfLineBreaks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Looks at the source, not at the result, so an existing CR LF stays as it is, while two
        // bare line feeds in a row each get their own carriage return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

std::string CutFirstToken(std::string& text, const std::string& separator)
{
    size_t found = separator.empty() ? std::string::npos : text.find(separator);
    if (found == std::string::npos)
    {
        // The swap hands over the whole text and leaves text empty, so a caller can cut tokens
        // until nothing is left: "a;b" gives "a", then "b".
        std::string token;
        token.swap(text);
        return token;
    }
    std::string token = text.substr(0, found);
    text.erase(0, found + 1);
    return token;
}

std::string ConvertCodePage(const std::string& text, int sourceCodePage, int targetCodePage)
{
    return platform::ConvertCodePage(text, sourceCodePage, targetCodePage);
}

std::string AnsiToUtf8(const char* text)
{
    if (!text)
        return {};
    return AnsiToUtf8(std::string(text));
}

std::string AnsiToUtf8(const std::string& text)
{
    // Bytes below 0x80 are the same in both encodings, so plain ASCII text is returned without a
    // conversion. The loop variable must be unsigned: as a signed char, a high byte would be
    // negative and never reach 0x80.
    for (unsigned char c : text)
        if (c >= 0x80)
            return ConvertCodePage(text, platform::kCodePageAnsi, platform::kCodePageUtf8);
    return text;
}

namespace
{

// The published list of Windows code page identifiers with their encoding names, in its
// order; two names occur twice, and their first identifier counts.
struct CodePageEntry
{
    const char* name;
    int codePage;
};
// Names must be in lower case, as the lookup compares them exactly. The order matters for repeated
// names: "iso-2022-jp" yields 50220 and "euc-jp" yields 20932, not the later entries.
constexpr CodePageEntry kCodePages[] = {
    {"ibm037", 37},
    {"ibm437", 437},
    {"ibm500", 500},
    {"asmo-708", 708},
    {"dos-720", 720},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm855", 855},
    {"ibm857", 857},
    {"ibm00858", 858},
    {"ibm860", 860},
    {"ibm861", 861},
    {"dos-862", 862},
    {"ibm863", 863},
    {"ibm864", 864},
    {"ibm865", 865},
    {"cp866", 866},
    {"ibm869", 869},
    {"ibm870", 870},
    {"windows-874", 874},
    {"cp875", 875},
    {"shift_jis", 932},
    {"gb2312", 936},
    {"ks_c_5601-1987", 949},
    {"big5", 950},
    {"ibm1026", 1026},
    {"ibm01047", 1047},
    {"ibm01140", 1140},
    {"ibm01141", 1141},
    {"ibm01142", 1142},
    {"ibm01143", 1143},
    {"ibm01144", 1144},
    {"ibm01145", 1145},
    {"ibm01146", 1146},
    {"ibm01147", 1147},
    {"ibm01148", 1148},
    {"ibm01149", 1149},
    {"utf-16", 1200},
    {"unicodefffe", 1201},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"macintosh", 10000},
    {"x-mac-japanese", 10001},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-korean", 10003},
    {"x-mac-arabic", 10004},
    {"x-mac-hebrew", 10005},
    {"x-mac-greek", 10006},
    {"x-mac-cyrillic", 10007},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-romanian", 10010},
    {"x-mac-ukrainian", 10017},
    {"x-mac-thai", 10021},
    {"x-mac-ce", 10029},
    {"x-mac-icelandic", 10079},
    {"x-mac-turkish", 10081},
    {"x-mac-croatian", 10082},
    {"utf-32", 12000},
    {"utf-32be", 12001},
    {"x-chinese_cns", 20000},
    {"x-cp20001", 20001},
    {"x_chinese-eten", 20002},
    {"x-cp20003", 20003},
    {"x-cp20004", 20004},
    {"x-cp20005", 20005},
    {"x-ia5", 20105},
    {"x-ia5-german", 20106},
    {"x-ia5-swedish", 20107},
    {"x-ia5-norwegian", 20108},
    {"us-ascii", 20127},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"ibm273", 20273},
    {"ibm277", 20277},
    {"ibm278", 20278},
    {"ibm280", 20280},
    {"ibm284", 20284},
    {"ibm285", 20285},
    {"ibm290", 20290},
    {"ibm297", 20297},
    {"ibm420", 20420},
    {"ibm423", 20423},
    {"ibm424", 20424},
    {"x-ebcdic-koreanextended", 20833},
    {"ibm-thai", 20838},
    {"koi8-r", 20866},
    {"ibm871", 20871},
    {"ibm880", 20880},
    {"ibm905", 20905},
    {"ibm00924", 20924},
    {"euc-jp", 20932},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"cp1025", 21025},
    {"koi8-u", 21866},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"x-europa", 29001},
    {"iso-8859-8-i", 38598},
    {"iso-2022-jp", 50220},
    {"csiso2022jp", 50221},
    {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225},
    {"x-cp50227", 50227},
    {"euc-jp", 51932},
    {"euc-cn", 51936},
    {"euc-kr", 51949},
    {"hz-gb-2312", 52936},
    {"gb18030", 54936},
    {"x-iscii-de", 57002},
    {"x-iscii-be", 57003},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-iscii-as", 57006},
    {"x-iscii-or", 57007},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-gu", 57010},
    {"x-iscii-pa", 57011},
    {"utf-7", 65000},
    {"utf-8", 65001},
};

const std::unordered_map<std::string, int>& CodePagesByName()
{
    // A local static is initialised once even when several threads call at the same time, and the
    // constant map can then be read without a lock.
    static const std::unordered_map<std::string, int> table = []
    {
        std::unordered_map<std::string, int> byName;
        for (const CodePageEntry& entry : kCodePages)
            byName.emplace(entry.name, entry.codePage); // keeps the first of a repeated name
        return byName;
    }();
    return table;
}

// Reads count hexadecimal digits at text[at]; false when any is not one.
bool ReadHex(const std::string& text, size_t at, size_t count, uint32_t& value)
{
    // The caller makes sure that at + count lies within text, and count may be at most 8, the
    // digits that fit in 32 bits.
    value = 0;
    for (size_t i = 0; i < count; ++i)
    {
        int digit = platform::HexDigitValue(text[at + i]);
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

} // namespace

int GetCodePageFromName(const std::string& name)
{
    // Normalising first lets " UTF-8 " find 65001, where the exact lookup alone would answer -1.
    return CodePageFromCharsetName(LowerAscii(Trimmed(name)));
}

int CodePageFromCharsetName(const std::string& name)
{
    const auto& table = CodePagesByName();
    auto found = table.find(name);
    return found == table.end() ? -1 : found->second;
}

std::string GuidToString(const platform::Guid& guid)
{
    const uint8_t* d = guid.data4;
    // The first two bytes of data4 form the fourth group and the other six the last one. The
    // widths are padded with zeros, so the result has 38 characters, the length that StringToGuid
    // demands.
    return platform::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                            guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

bool StringToGuid(const std::string& text, platform::Guid& guid)
{
    // Cleared before any check, so each early return below leaves zeros; digits are gathered in
    // parsed and copied only when the whole text was valid.
    guid = platform::Guid{};
    // {8-4-4-4-12}: 38 characters with the braces and dashes at fixed places.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return false;
    // The length and punctuation are settled by now, so the fixed offsets below stay inside the
    // text; ReadHex still rejects anything but hexadecimal digits between them.
    platform::Guid parsed;
    uint32_t value = 0;
    if (!ReadHex(text, 1, 8, value))
        return false;
    parsed.data1 = value;
    if (!ReadHex(text, 10, 4, value))
        return false;
    parsed.data2 = static_cast<uint16_t>(value);
    if (!ReadHex(text, 15, 4, value))
        return false;
    parsed.data3 = static_cast<uint16_t>(value);
    // Offsets of the digit pairs for data4: two pairs in front of the dash at 24, six behind it,
    // the last at 35 and 36, just before the closing brace at 37.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text, kByteAt[i], 2, value))
            return false;
        parsed.data4[i] = static_cast<uint8_t>(value);
    }
    guid = parsed;
    return true;
}
