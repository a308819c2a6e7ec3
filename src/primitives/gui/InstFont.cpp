/*
 * Builds fonts and pens from input values and splits them into their parts again. CInstFont and
 * CInstPen follow one pattern: a trigger rebuilds the stored value from the inputs, a property
 * control can replace it, and requests are answered from what is stored. Files older than the
 * stored format carry no value, so it is rebuilt from the inputs after loading. The two attribute
 * components keep a snapshot of the font or pen at their input and answer its parts from there.
 * Stored values are replaced whole, not edited in place, because other threads may be reading
 * them.
 */
#include "primitives/gui/InstFont.h"

#include "engine/AudioEngineLock.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/ModuleResources.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/draw/Font.h"
#include "platform/draw/FontFamily.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/AttributeControls.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawColors.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr const char* kDefaultFamily = "Arial";
constexpr uint32_t kDefaultPenColour = 0xFF000000u;
constexpr float kDefaultPenWidth = 0.2f;

// A word looked for in a style text and the style bit it stands for; the bits are those of GDI+
// font styles.
struct StyleWord
{
    const char* word;
    int32_t bit;
};

constexpr StyleWord kStyleWords[] = {
    {"bold", 1},
    {"italic", 2},
    {"underline", 4},
    {"strike", 8},
};
// A style with bits outside this set cannot be put into words, so FontStyleText writes it as a
// number.
constexpr int32_t kKnownStyleBits = 1 | 2 | 4 | 8;

// The control module of a property component from its MODULE resource; none while the
// program carries no such resource.
void HostControlModule(CInst& owner, CEmbeddedModule* item, int resourceId)
{
    // An item that already has a module keeps it, so repeated calls create no second one.
    if (item == nullptr || item->GetModule() != nullptr ||
        FindModuleResource(resourceId) == nullptr)
        return;
    auto* module = new CInstCustom(1, nullptr, {0, 0}, owner.GetSynth());
    // The module is loaded before the item gets it, so the item is not handed an empty one.
    module->LoadFromResource(resourceId);
    item->SetModule(module);
}

} // namespace

// A leading number other than 0 is taken as the style itself. Otherwise the words are searched
// anywhere in the text, ignoring case: "Bold Italic" gives 1 + 2 = 3, and "strikeout" matches
// "strike". A repeated word counts once, because the loop runs over the table.
int32_t ParseFontStyleText(const std::string& text)
{
    if (text.empty())
        return 0;
    // The result 0 means either no number or a zero; both go on to the word search, which leaves a
    // plain "0" at 0.
    if (const int32_t number = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)))
        return number;
    const std::string lower = LowerAscii(text);
    int32_t style = 0;
    for (const StyleWord& entry : kStyleWords)
        if (lower.find(entry.word) != std::string::npos)
            style += entry.bit;
    return style;
}

// Writes text that ParseFontStyleText reads back to the same style: 3 gives "bold, italic", 0 an
// empty text, and 17 the number "17" because of its unknown bit.
std::string FontStyleText(int32_t style)
{
    if ((style & ~kKnownStyleBits) != 0)
        return std::to_string(style);
    std::vector<std::string> names;
    for (const StyleWord& entry : kStyleWords)
        if ((style & entry.bit) != 0)
            names.emplace_back(entry.word);
    std::string text;
    JoinStrings(names, text, ", ", false);
    return text;
}

// Tries the wanted family, then the fallbacks from left to right, then the default. The default is
// returned without a check, so the result is never empty but may name a family that is not
// installed.
std::string ResolveFontFamily(const std::string& family, const std::string& fallbacks)
{
    const std::vector<std::string> installed = EnumerateFontFamilyNames();
    const std::vector<std::string> mapped = platform::FontFamily::GetMappedFamilyNames();
    // Names as the lists spell them, case and blanks included: the installed families, and
    // the Windows families that the shipped font mapping places on installed ones ("Arial").
    auto isInstalled = [&](const std::string& name)
    {
        return std::find(installed.begin(), installed.end(), name) != installed.end() ||
               (std::find(mapped.begin(), mapped.end(), name) != mapped.end() &&
                platform::FontFamily(name).IsAvailable());
    };
    if (installed.empty())
        return kDefaultFamily;
    if (isInstalled(family))
        return family;
    std::vector<std::string> names;
    SplitString(fallbacks, names, ",", false, false);
    for (const std::string& fallback : names)
        if (isInstalled(fallback))
            return fallback;
    return kDefaultFamily;
}

// CInstFont ------------------------------------------------------------------------------------

CInstFont::CInstFont(CInstCustom* parent, platform::PointF position)
    : CInstProperty(kTypeId, parent, position)
{
}

CInstFont::~CInstFont() = default;

std::string CInstFont::GetName()
{
    return ComponentText(22083, "Font");
}

std::string CInstFont::GetHelpText()
{
    return ComponentText(22084, "Makes a font from a family name, a size and a style");
}

void CInstFont::Load(platform::Archive& archive, int version)
{
    // Nothing is read from the archive for an old file, not even by the base class. The flag makes
    // UpdateOutputs compute the font after the load.
    if (version < kFirstStoredFontPenVersion)
    {
        m_oldFormat = true;
        RegisterForUpdateAfterLoad();
        return;
    }
    CInstProperty::Load(archive, version);
    m_font.Load(archive);
}

void CInstFont::Save(platform::Archive& archive)
{
    CInstProperty::Save(archive);
    // Writes a copy, so a trigger on another thread cannot change the font halfway through.
    CopyFont().Save(archive);
}

void CInstFont::UpdateOutputs()
{
    // A font read from the file must not be overwritten by the inputs here, since it may have been
    // chosen in the property control.
    if (m_oldFormat)
        Rebuild(NewPassId());
}

// Starts from the current font, so an empty family input keeps the present family. The installed
// families are searched only when the asked name differs from the stored one; a name that ended in
// a fallback differs again and is resolved on each rebuild.
void CInstFont::Rebuild(int32_t passId)
{
    CFontInfo font = CopyFont();
    std::string family = InputString(*this, 0, passId);
    if (family.empty())
        family = font.m_familyName;
    if (family != font.m_familyName)
        font.m_familyName = ResolveFontFamily(family, InputString(*this, 3, passId));
    const float size = InputFloat(*this, 1, passId);
    // Zero, negative and NaN sizes all fail this comparison and become 1.
    font.m_size = size > 0 ? size : 1.0f;
    font.m_style = ParseFontStyleText(InputString(*this, 2, passId));
    PutFont(std::move(font));
}

CFontInfo CInstFont::CopyFont()
{
    return m_paintedFont.Read(GetSynth(), [this] { return m_font; });
}

// The new font is complete on arrival and the mutex covers just a swap. The old font leaves in the
// parameter, which is destroyed after the guard, so its memory is freed outside the mutex.
void CInstFont::PutFont(CFontInfo font)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    std::swap(m_font, font);
}

void CInstFont::L2R_TriggerId(int32_t passId, int)
{
    // The rebuild comes first so that the property control and the components at output 0 find the
    // new font when they are triggered.
    Rebuild(passId);
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
    TriggerOutput(*this, 0, NewPassId());
}

platform::Font* CInstFont::R2L_GetFont(int32_t, float zoom, int)
{
    // Triggers of any thread replace the font under the audio mutex; each requesting thread
    // keeps the font it was answered until it asks again.
    const CFontInfo font = CopyFont();
    // The stored size is independent of the zoom: size 2 at zoom 8 makes a font of size 16.
    std::unique_ptr<platform::Font> made =
        CreateGdipFont(font.m_familyName, font.m_size * zoom, font.m_style);
    return m_fonts.Keep(GetSynth(), made)->get();
}

void CInstFont::CreatePropertyControl()
{
    // Has to come before the hosting, which gives up without a word when the resource cannot be
    // found.
    RegisterFontControlResource();
    HostControlModule(*this, m_propertyItem, kControlResource);
}

void CInstFont::OnPropertyValue(int32_t passId, int)
{
    if (m_propertyItem == nullptr)
        return;
    // Asks at zoom 1 and stores with scale 1, so the zoom of a view does not get into the stored
    // size.
    PutFont(CFontInfo(m_propertyItem->R2L_GetFont(passId, 1.0f, 0), 1.0f));
    TriggerOutput(*this, 0, passId);
}

// CInstPen -------------------------------------------------------------------------------------

CInstPen::CInstPen(CInstCustom* parent, platform::PointF position)
    : CInstProperty(kTypeId, parent, position)
{
}

std::string CInstPen::GetName()
{
    return ComponentText(23941, "Pen");
}

std::string CInstPen::GetHelpText()
{
    return ComponentText(23942, "Makes a pen from a colour, a width and a dash style");
}

void CInstPen::Load(platform::Archive& archive, int version)
{
    if (version < kFirstStoredFontPenVersion)
    {
        m_oldFormat = true;
        RegisterForUpdateAfterLoad();
        return;
    }
    CInstProperty::Load(archive, version);
    // The tool is filled first and put in place only when complete, so a reader does not meet a
    // half-loaded pen.
    auto tool = std::make_shared<CPaintTool>();
    tool->Load(archive, static_cast<uint16_t>(version));
    m_paintTool.Put(std::move(tool));
}

void CInstPen::Save(platform::Archive& archive)
{
    CInstProperty::Save(archive);
    m_paintTool.Read()->Save(archive);
}

void CInstPen::UpdateOutputs()
{
    if (m_oldFormat)
        Rebuild(NewPassId());
}

// Makes a new tool on each call rather than changing the stored one, which readers may still be
// using. A width that is not above 0 becomes 0.2.
void CInstPen::Rebuild(int32_t passId)
{
    const uint32_t colour = InputColour(*this, 0, passId, kDefaultPenColour);
    const float width = InputFloat(*this, 1, passId);
    auto pen = std::make_unique<platform::Pen>(platform::Color(colour),
                                               width > 0 ? width : kDefaultPenWidth);
    pen->SetDashStyle(ParseDashStyle(InputString(*this, 2, passId)));
    auto tool = std::make_shared<CPaintTool>();
    tool->TakePen(std::move(pen));
    m_paintTool.Put(std::move(tool));
}

void CInstPen::L2R_TriggerId(int32_t passId, int)
{
    Rebuild(passId);
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
    TriggerOutput(*this, 0, passId);
}

CPaintTool* CInstPen::R2L_GetPaintTool(int32_t, int)
{
    return m_paintTool.Read();
}

void CInstPen::CreatePropertyControl()
{
    RegisterPenControlResource();
    HostControlModule(*this, m_propertyItem, kControlResource);
}

void CInstPen::OnPropertyValue(int32_t passId, int)
{
    if (m_propertyItem == nullptr)
        return;
    // The control's tool is copied, so later changes to it do not reach this component. Without
    // one an empty tool is stored instead of null, because Save uses the stored tool unchecked.
    CPaintTool* chosen = m_propertyItem->R2L_GetPaintTool(passId, 0);
    m_paintTool.Put(chosen != nullptr ? std::make_shared<CPaintTool>(*chosen)
                                      : std::make_shared<CPaintTool>());
    TriggerOutput(*this, 0, passId);
}

// CInstFontAttributes --------------------------------------------------------------------------

CInstFontAttributes::CInstFontAttributes(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstFontAttributes::GetName()
{
    return ComponentText(22072, "Font Attributes");
}

std::string CInstFontAttributes::GetHelpText()
{
    return ComponentText(22073, "Splits a font into its family, size and style");
}

// Replaces the whole snapshot in one atomic store. A reader that loaded the earlier one keeps it
// alive through its shared pointer and sees a consistent family, size and style.
void CInstFontAttributes::ReadFont(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    m_font.store(std::make_shared<const CFontInfo>(
        input != nullptr ? input->R2L_GetFont(passId, 1.0f) : nullptr, 1.0f));
}

// An empty family name marks a font not read yet, so a request before the first trigger still gets
// an answer. Once a family is known, only a trigger reads the input again.
std::shared_ptr<const CFontInfo> CInstFontAttributes::ReadFontWhileUnset(int32_t passId)
{
    if (m_font.load()->m_familyName.empty())
        ReadFont(passId);
    return m_font.load();
}

void CInstFontAttributes::L2R_TriggerId(int32_t passId, int)
{
    // One read serves all three outputs, so what they set off sees parts of the same font.
    ReadFont(passId);
    for (int output = 0; output < 3; ++output)
        TriggerOutput(*this, output, passId);
}

float CInstFontAttributes::R2L_GetFloat(int32_t passId, int index)
{
    // Tested before the font is read, so an index out of range does not bother the input. Output 1
    // is the size; 0 and 2 are texts and answer 0 here.
    if (index < 0 || index > 2)
        return 0;
    const std::shared_ptr<const CFontInfo> font = ReadFontWhileUnset(passId);
    return index == 1 ? font->m_size : 0;
}

std::string CInstFontAttributes::R2L_GetString(int32_t passId, int index)
{
    if (index < 0 || index > 2)
        return {};
    const std::shared_ptr<const CFontInfo> font = ReadFontWhileUnset(passId);
    if (index == 0)
        return font->m_familyName;
    // The family at output 0 and the style at output 2 are texts; the size output gives an empty
    // string.
    return index == 2 ? FontStyleText(font->m_style) : std::string();
}

// CInstPenAttributes ---------------------------------------------------------------------------

CInstPenAttributes::CInstPenAttributes(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    // The requests below do not read the input themselves, so the pen is fetched once after
    // loading; otherwise they would have none until the first trigger.
    RegisterForUpdateAfterLoad();
}

std::string CInstPenAttributes::GetName()
{
    return ComponentText(24694, "Pen Attributes");
}

std::string CInstPenAttributes::GetHelpText()
{
    return ComponentText(24695, "Splits a pen into its colour, width and dash style");
}

// Keeps a copy, so the answers stay the same until the next read even if the source pen changes.
// An unlinked input stores an empty tool.
void CInstPenAttributes::ReadPen(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    CPaintTool* tool = input != nullptr ? input->R2L_GetPaintTool(passId) : nullptr;
    m_paintTool.Put(tool != nullptr ? std::make_shared<CPaintTool>(*tool)
                                    : std::make_shared<CPaintTool>());
}

void CInstPenAttributes::UpdateOutputs()
{
    ReadPen(NewPassId());
}

void CInstPenAttributes::L2R_TriggerId(int32_t passId, int)
{
    ReadPen(passId);
    for (int output = 0; output < 3; ++output)
        TriggerOutput(*this, output, passId);
}

platform::Color* CInstPenAttributes::R2L_GetColor(int32_t, int index)
{
    platform::Pen* pen = Pen();
    if (index != 0 || pen == nullptr)
        return nullptr;
    platform::Color colour = pen->GetColor();
    // The result is a pointer, so the local colour is handed to a keeper that outlives this call.
    return m_colours.Keep(GetSynth(), colour);
}

float CInstPenAttributes::R2L_GetFloat(int32_t, int index)
{
    platform::Pen* pen = Pen();
    // Answers 0 for another output and also when there is no pen.
    return index == 1 && pen != nullptr ? pen->GetWidth() : 0;
}

std::string CInstPenAttributes::R2L_GetString(int32_t, int index)
{
    platform::Pen* pen = Pen();
    return index == 2 && pen != nullptr ? DashStyleName(pen->GetDashStyle()) : std::string();
}
