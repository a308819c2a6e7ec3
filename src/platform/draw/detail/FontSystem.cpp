/*
 * Builds a private font setup on first use and answers font family questions from it. The
 * constructor loads the configuration, has fontconfig scan the fonts, puts a Pango map on top and
 * then records the installed families, which do not change afterwards. Resolving a name folds it,
 * looks in a cache and on a miss runs the substitution rules. The cache shares its mutex with the
 * users of the font map, so a thread that holds FontLock() must not call ResolveFontFamily(): the
 * mutex is not recursive.
 */
#include "platform/draw/detail/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <map>

namespace platform::detail
{

namespace
{

// Family names compare as fontconfig and Windows compare them: without case and blanks.
std::string FoldName(const std::string& name)
{
    // Only ASCII letters are lowered, so the bytes of a multibyte UTF-8 character pass through
    // unchanged. "Times New Roman" becomes "timesnewroman".
    std::string folded;
    for (char c : name)
        if (c != ' ')
            folded += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return folded;
}

class FontSystem
{
public:
    FontSystem()
    {
        // FcInitLoadConfig() reads the configuration without building the font set, so the
        // built-in rules can be added before FcConfigBuildFonts() runs. ListFamilies() needs the
        // built set and therefore comes last.
        m_config = FcInitLoadConfig();
        if (m_config == nullptr)
            m_config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(m_config, reinterpret_cast<const FcChar8*>(kFontConfigText),
                                       FcTrue);
        FcConfigBuildFonts(m_config);
        m_fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        // Without this call the map would follow the default configuration of the process instead
        // of m_config.
        if (m_fontMap != nullptr)
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fontMap), m_config);
        ListFamilies();
    }

    const std::vector<std::string>& Families() const { return m_families; }
    PangoFontMap* FontMap() const { return m_fontMap; }
    std::mutex& Lock() { return m_lock; }

    ResolvedFamily Resolve(const std::string& name)
    {
        const std::string folded = FoldName(name);
        if (folded.empty())
            return {};
        // Held across lookup and insertion, since both touch m_resolved. Names that resolve to
        // nothing are stored too, so the rules run once per folded name.
        std::lock_guard lock(m_lock);
        if (auto found = m_resolved.find(folded); found != m_resolved.end())
            return found->second;
        return m_resolved[folded] = Substitute(name, folded);
    }

private:
    void ListFamilies()
    {
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(m_config, all, objects);
        if (fonts != nullptr)
        {
            for (int i = 0; i < fonts->nfont; ++i)
            {
                FcChar8* family = nullptr;
                // A font can carry several family names, such as translated ones, and each is
                // offered as a key. emplace() keeps the first spelling when two fold alike, and
                // copies the text, which belongs to the font set destroyed below.
                for (int n = 0;
                     FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
                     ++n)
                    m_installed.emplace(FoldName(reinterpret_cast<const char*>(family)),
                                        reinterpret_cast<const char*>(family));
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
        // The map iterates by folded name, which gives the list its caseless order.
        for (const auto& [folded, family] : m_installed)
            m_families.push_back(family);
    }

    // The installed family itself, or the first family that the configuration puts before
    // or beside the name with a strong or same binding. Families that the configuration only
    // appends as weak defaults (what fontconfig falls back to for any name) do not count.
    ResolvedFamily Substitute(const std::string& name, const std::string& folded) const
    {
        if (auto installed = m_installed.find(folded); installed != m_installed.end())
            return {installed->second, 0};
        ResolvedFamily resolved;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcValue value;
        FcValueBinding binding;
        for (int n = 0;
             FcPatternGetWithBinding(pattern, FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n)
        {
            // The requested name itself is in this list with a strong binding, but it was not
            // found among the installed names above, so the loop passes over it.
            if (binding == FcValueBindingWeak || value.type != FcTypeString)
                continue;
            const auto installed =
                m_installed.find(FoldName(reinterpret_cast<const char*>(value.u.s)));
            if (installed != m_installed.end())
            {
                resolved.installedName = installed->second;
                break;
            }
        }
        // The pattern started with a family alone, so a weight in it comes from a configuration
        // rule. Fontconfig's scale is converted to OpenType's: 200, its bold, becomes 700. A value
        // that is neither integer nor double is ignored.
        if (!resolved.installedName.empty() &&
            FcPatternGet(pattern, FC_WEIGHT, 0, &value) == FcResultMatch)
        {
            const double weight = value.type == FcTypeInteger  ? value.u.i
                                  : value.type == FcTypeDouble ? value.u.d
                                                               : -1;
            if (weight >= 0)
                resolved.weight = int(FcWeightToOpenTypeDouble(weight));
        }
        FcPatternDestroy(pattern);
        return resolved;
    }

    FcConfig* m_config = nullptr;
    PangoFontMap* m_fontMap = nullptr;
    // Folded name to the name as installed.
    std::map<std::string, std::string> m_installed;
    std::vector<std::string> m_families;
    std::map<std::string, ResolvedFamily> m_resolved;
    std::mutex m_lock;
};

// Never destroyed: text may still be measured while the process exits.
FontSystem& System()
{
    static FontSystem* system = new FontSystem();
    return *system;
}

} // namespace

ResolvedFamily ResolveFontFamily(const std::string& name)
{
    return System().Resolve(name);
}

const std::vector<std::string>& InstalledFontFamilies()
{
    return System().Families();
}

const std::vector<std::string>& MappedFontFamilies()
{
    // The names tested by the mapping's rules: each rule's family test holds one string.
    static const std::vector<std::string>& names = *[]
    {
        auto* found = new std::vector<std::string>;
        const std::string text = kFontConfigText;
        const std::string test = "<test name=\"family\"";
        const std::string open = "<string>";
        const std::string close = "</string>";
        // A plain text search, not an XML parse: each family test yields the first string element
        // that follows it. Nothing is added when no closing tag is found.
        for (size_t at = text.find(test); at != std::string::npos; at = text.find(test, at + 1))
        {
            const size_t start = text.find(open, at);
            const size_t end = start == std::string::npos ? start : text.find(close, start);
            if (end != std::string::npos)
                found->push_back(text.substr(start + open.size(), end - start - open.size()));
        }
        return found;
    }();
    return names;
}

PangoFontMap* GetFontMap()
{
    return System().FontMap();
}

std::mutex& FontLock()
{
    return System().Lock();
}

} // namespace platform::detail
