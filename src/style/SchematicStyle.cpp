/*
 * Holds the built-in schematic colours as constant rows and answers lookups on them by id, by name
 * and by syntax class. On first use the rows are expanded into configuration entries, handed to a
 * CConfigFile and indexed by name; later lookups share that one constant object. Many ids are not
 * written down but computed as a group's first id plus a row's position, so the order and number
 * of rows are part of the id scheme.
 */
#include "style/SchematicStyle.h"

#include "primitives/system/ConfigFile.h"

#include <iterator>
#include <string>
#include <unordered_map>

namespace
{

// A colour entry with its default, or a reference entry naming another id (colour unused).
struct StyleRow
{
    int32_t id;
    const char* name;
    uint32_t colour;
    // Rows that leave this out become colour entries; zero or above makes a reference, as tested
    // in AddRow.
    int32_t referenceId = -1;
};

// Rows with a fourth value leave their colour at 0 because it is never read: 201 and 206 both name
// 135 and so share its 0x60606060, and changing 135 changes all three.
constexpr StyleRow kComponentRows[] = {
    {135, "ColorPrimitiveShadow", 0x60606060},
    {153, "ColorPrimitivePropertyIcon", 0xffffffff},
    {200, "ColorDspPrimitiveBackground", 0xff000060},
    {201, "ColorDspPrimitiveShadow", 0, 135},
    {202, "ColorDspPrimitivePropertyIcon", 0, 153},
    {203, "ColorDspPrimitiveScrollUp", 0xff808080},
    {204, "ColorDspPrimitiveScrollDown", 0, 203},
    {205, "ColorAsmPrimitiveBackground", 0xff006000},
    {206, "ColorAsmPrimitiveShadow", 0, 135},
    {207, "ColorAsmPrimitivePropertyIcon", 0, 153},
    {208, "ColorAsmPrimitiveScrollUp", 0xff808080},
    {209, "ColorAsmPrimitiveScrollDown", 0, 208},
};

// The text and code editors: groups of 26 entries in this order. The DSP and assembler code
// groups name the multi-line entry at the same offset.
struct EditorRow
{
    const char* ending;
    uint32_t colour;
};

// A row's position is its offset in all three groups: SelectionBackground, at offset 5, becomes
// ids 355, 381 and 459. Inserting or reordering rows shifts the ids behind them, and a 27th row
// would get 350 + 26 = 376, the first id of the DSP code group.
constexpr EditorRow kEditorRows[] = {
    {"Background", 0xffffffff},
    {"Foreground", 0xff000000},
    {"MarginBackground", 0xfff8f8f8},
    {"MarginForeground", 0xffc8c8c8},
    {"MarginSeparator", 0xffe6e6e6},
    {"SelectionBackground", 0xff3269c3},
    {"SelectionForeground", 0xffffffff},
    {"BookmarkBackground", 0xffdcdcdc},
    {"BookmarkForeground", 0xff969696},
    {"InfoBackground", 0xff0000dc},
    {"InfoForeground", 0xffffffff},
    {"WarningBackground", 0xffdcdc00},
    {"WarningForeground", 0xff000000},
    {"ErrorBackground", 0xffdc0000},
    {"ErrorForeground", 0xffffffff},
    {"LineCurrentBackground", 0xfff8fcff},
    {"LineErrorBackground", 0xfffff0f0},
    {"LineWarningBackground", 0xffffeb6e},
    {"LineInfoBackground", 0xffd2ebff},
    {"LineBookmarkBackground", 0xffebf5eb},
    {"LineNrBookmarkBackground", 0xfff0f0f0},
    {"LineErrorForeground", 0x00000000},
    {"LineWarningForeground", 0x00000000},
    {"LineInfoForeground", 0x00000000},
    {"LineBookmarkForeground", 0x00000000},
    {"LineNrBookmarkForeground", 0x00000000},
};

// The groups lie end to end: 350 + 26 = 376, then the DSP syntax groups take 402 to 453, and the
// assembler editor group starts at 454 and ends at 479, just before the assembler syntax groups.
constexpr int32_t kMultiLineGroup = 350;
constexpr int32_t kDspCodeGroup = 376;
constexpr int32_t kAsmCodeGroup = 454;

// Syntax colours of one language: a class's foreground and background, each a default or,
// when the class borrows another class's colours, the class it names.
struct FormatRow
{
    const char* part;
    uint32_t foreground;
    uint32_t background;
    // A row position within the same array, not a setting id; AddFormatRows adds the group's first
    // id to it.
    int32_t sameAsClass = -1;
};

// The first ids of each language's foreground and background groups.
constexpr int32_t kDspFormatForegroundGroup = 402;
// Must stay the foreground group plus the number of rows, 402 + 26 = 428, or the two id ranges
// overlap or leave a gap. For the assembler the same sum is 480 + 35 = 515.
constexpr int32_t kDspFormatBackgroundGroup = 428;
constexpr int32_t kAsmFormatForegroundGroup = 480;
constexpr int32_t kAsmFormatBackgroundGroup = 515;

// The position is the class number that GetCodeFormatSettingId takes. BlockComment, class 1,
// borrows class 0, so id 403 refers to 402 and id 429 to 428. A background of 0 has zero alpha,
// yet it is still stored as a set value.
constexpr FormatRow kDspFormatRows[] = {
    {"Comment", 0xff606060, 0},
    {"BlockComment", 0, 0, 0},
    {"Symbol", 0xffff00ff, 0},
    {"CompilerDirective", 0xff808080, 0},
    {"DeclTypeIO", 0xffff00ff, 0},
    {"DeclTypeLocal", 0xff008000, 0},
    {"DeclVarName", 0xff0000ff, 0},
    {"DeclItemsCount", 0xff808000, 0},
    {"DeclInitFunc", 0xff008000, 0},
    {"DeclInitVal", 0xff808000, 0},
    {"OperandConstFloat", 0xff808000, 0},
    {"OperandConstDouble", 0xffff00ff, 0},
    {"OperandVarName", 0xff0000ff, 0},
    {"OperandArrayVarName", 0xff0000ff, 0},
    {"OperandVarChannel", 0xff808000, 0},
    {"OperandVarBroadcastChan", 0xff808000, 0},
    {"AssignmentVarName", 0xff0000ff, 0},
    {"AssignmentChannel", 0xff808000, 0},
    {"AssignmentBroadcastChan", 0xff808000, 0},
    {"HopKeyword", 0xff008000, 0},
    {"HopNumber", 0xff808000, 0},
    {"LoopKeyword", 0xff008000, 0},
    {"LoopNumber", 0xff808000, 0},
    {"StageKeyword", 0xff008000, 0},
    {"StageNumber", 0xff808000, 0},
    {"FuncName", 0xff008000, 0},
};

// MemUndeclaredVarName, class 7, is the one row with a background of its own: id 487 is its white
// foreground and id 522 its 0xffff4000 background.
constexpr FormatRow kAsmFormatRows[] = {
    {"Comment", 0xff606060, 0},
    {"BlockComment", 0, 0, 0},
    {"AssemblerDirective", 0xff808080, 0},
    {"ArchSectionChange", 0xff808080, 0},
    {"InactiveArchSection", 0xffb4b48c, 0},
    {"InstrName", 0xffff00ff, 0},
    {"MemDeclaredVarName", 0xff008000, 0},
    {"MemUndeclaredVarName", 0xffffffff, 0xffff4000},
    {"MemBaseReg", 0xff0000ff, 0},
    {"MemScaleReg", 0xff0000ff, 0},
    {"MemScaleFactor", 0xff808000, 0},
    {"MemOffsetAsBytes", 0xff800000, 0},
    {"MemDisplacementInt", 0xff808000, 0},
    {"MemDisplacementPtr", 0xff808000, 0},
    {"DeclareLabel", 0xff808080, 0},
    {"Stage", 0xff808080, 0},
    {"DeclTypeIO", 0xffff00ff, 0},
    {"DeclTypeLocal", 0xffff00ff, 0},
    {"DeclVarName", 0xff008000, 0},
    {"DeclInitFunc", 0xffff00ff, 0},
    {"DeclInitVal", 0xff808000, 0},
    {"DeclInitValChan0", 0xff808000, 0},
    {"DeclInitValChan1", 0xff808000, 0},
    {"DeclInitValChan2", 0xff808000, 0},
    {"DeclInitValChan3", 0xff808000, 0},
    {"DeclItemsCount", 0xff808000, 0},
    {"DeclInitRandMin", 0xff808000, 0},
    {"DeclInitRandMax", 0xff808000, 0},
    {"DeclConst", 0xff808000, 0},
    {"OpLabel", 0xff808080, 0},
    {"OpInteger", 0xff808000, 0},
    {"OpPtr", 0xff808000, 0},
    {"OpDestReg", 0xff0000ff, 0},
    {"OpSrcReg", 0xff0000ff, 0},
    {"OpFpuReg", 0xff009696, 0},
};

// The reference decides the form of the entry: when it is zero or above, the colour is dropped and
// the entry carries no value of its own.
void AddRow(std::vector<CConfigEntry>& entries, int32_t id, const std::string& name,
            uint32_t colour, int32_t referenceId)
{
    if (referenceId >= 0)
        entries.emplace_back(id, name, referenceId);
    else
        entries.emplace_back(id, name, kConfigKindColour, CConfigValue::FromColour(colour));
}

// The array length is deduced, so the loop follows the table when rows are added; the group ids do
// not, and have to be moved by hand.
template <size_t N>
void AddFormatRows(std::vector<CConfigEntry>& entries, const std::string& prefix,
                   const FormatRow (&rows)[N], int32_t foregroundGroup, int32_t backgroundGroup)
{
    for (size_t c = 0; c < N; ++c)
    {
        const FormatRow& row = rows[c];
        const int32_t same = row.sameAsClass;
        // Each half borrows from its own group, so a borrowing class takes both colours of the
        // class it names. The -1 passed otherwise makes AddRow store the row's colour.
        AddRow(entries, foregroundGroup + int32_t(c), prefix + row.part + "Foreground",
               row.foreground, same >= 0 ? foregroundGroup + same : -1);
        AddRow(entries, backgroundGroup + int32_t(c), prefix + row.part + "Background",
               row.background, same >= 0 ? backgroundGroup + same : -1);
    }
}

// The list is not sorted by id, since the editor loop adds one offset of all three groups at a
// time: 350, 376, 454, 351 and so on.
std::vector<CConfigEntry> BuildTable()
{
    std::vector<CConfigEntry> entries;
    for (const StyleRow& row : kComponentRows)
        AddRow(entries, row.id, row.name, row.colour, row.referenceId);
    for (size_t offset = 0; offset < std::size(kEditorRows); ++offset)
    {
        const EditorRow& row = kEditorRows[offset];
        const int32_t multiLine = kMultiLineGroup + int32_t(offset);
        AddRow(entries, multiLine, std::string("ColorMultiLine") + row.ending, row.colour, -1);
        // The 0 is only a filler for the unused colour. Both code groups point at the multi-line
        // entry, so changing that row's colour changes the default of all three editors.
        AddRow(entries, kDspCodeGroup + int32_t(offset), std::string("ColorDspCode") + row.ending,
               0, multiLine);
        AddRow(entries, kAsmCodeGroup + int32_t(offset), std::string("ColorAsmCode") + row.ending,
               0, multiLine);
    }
    AddFormatRows(entries, "ColorDspFormat", kDspFormatRows, kDspFormatForegroundGroup,
                  kDspFormatBackgroundGroup);
    AddFormatRows(entries, "ColorAsmFormat", kAsmFormatRows, kAsmFormatForegroundGroup,
                  kAsmFormatBackgroundGroup);
    return entries;
}

struct SchematicStyle
{
    // Has to be declared before ids: members are initialised in declaration order, and the
    // initialiser of ids reads the entries of this one.
    CConfigFile defaults{BuildTable()};
    std::unordered_map<std::string, int32_t> ids = [this]
    {
        std::unordered_map<std::string, int32_t> byName;
        // emplace keeps the first entry when a name occurs twice, so names must be unique for each
        // id to be found by name.
        for (const CConfigEntry& entry : defaults.GetRootEntries())
            byName.emplace(entry.name, entry.id);
        return byName;
    }();
};

const SchematicStyle& GetSchematicStyle()
{
    // Built on the first call and, as a function-local static, only once even if several threads
    // arrive together.
    static const SchematicStyle style;
    return style;
}

} // namespace

const std::vector<CConfigEntry>& GetSchematicStyleTable()
{
    return GetSchematicStyle().defaults.GetRootEntries();
}

const CConfigValue* GetSchematicSetting(int32_t id)
{
    // The address is taken of a reference that GetValue returns, so callers get a pointer to a
    // stored record rather than a copy.
    return &GetSchematicStyle().defaults.GetValue(id, false);
}

int32_t FindSchematicSettingId(const std::string& name)
{
    const auto& ids = GetSchematicStyle().ids;
    const auto found = ids.find(name);
    // Returns 0 for an unknown name, which works as a marker because no row here yields id 0.
    return found != ids.end() ? found->second : 0;
}

int32_t GetCodeFormatSettingId(bool dsp, int formatClass, bool background)
{
    const size_t count = dsp ? std::size(kDspFormatRows) : std::size(kAsmFormatRows);
    // The limit depends on the language: class 26 gives -1 for the DSP table but 506 for an
    // assembler foreground. Without the check, DSP class 26 would return 428, the background of
    // class 0.
    if (formatClass < 0 || size_t(formatClass) >= count)
        return -1;
    const int32_t group =
        dsp ? (background ? kDspFormatBackgroundGroup : kDspFormatForegroundGroup)
            : (background ? kAsmFormatBackgroundGroup : kAsmFormatForegroundGroup);
    return group + formatClass;
}
