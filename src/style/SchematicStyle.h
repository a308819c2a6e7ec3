#pragma once
// The schematic style table: the named colours and sizes of the schematic canvas and of
// everything drawn on it (grid, selections, captions, components, selectors, code editors,
// links and connectors by data type, read-outs), ids 1 to 967. Sizes are grid units that the
// drawing code multiplies by the zoom. In run mode 0 the user's "schematic.setting" in the
// settings folder overrides the built-in defaults; elsewhere the defaults apply.

#include "style/ConfigValue.h"

#include <cstdint>
#include <string>

class CStyleSettings;

// Ids that code asks for directly.
// The schematic canvas: outside the extent, under the grid, the grid lines, the extent's band.
inline constexpr int32_t kStyleColorBackground = 1;
inline constexpr int32_t kStyleColorGridBackground = 2;
inline constexpr int32_t kStyleColorGridMajor = 3;
inline constexpr int32_t kStyleColorGridMinor = 4;
inline constexpr int32_t kStyleColorGridEnd = 5;
inline constexpr int32_t kStyleCaptionCorner = 85;
inline constexpr int32_t kStyleCaptionBackground1 = 86;
inline constexpr int32_t kStyleCaptionBackground2 = 87;
inline constexpr int32_t kStyleCaptionBorderWidth = 88;
inline constexpr int32_t kStyleCaptionBorder = 89;
inline constexpr int32_t kStyleCaptionText = 90;
inline constexpr int32_t kStyleColorEditPrimitiveEditActiveBackground = 189;
inline constexpr int32_t kStyleColorEditPrimitiveEditActiveText = 190;
inline constexpr int32_t kStyleDspPrimitiveScrollUp = 203;
inline constexpr int32_t kStyleDspPrimitiveScrollDown = 204;
inline constexpr int32_t kStyleAsmPrimitiveScrollUp = 208;
inline constexpr int32_t kStyleAsmPrimitiveScrollDown = 209;
inline constexpr int32_t kStyleColorPickerAlphaTrack = 278;
inline constexpr int32_t kStyleColorPickerAlphaHandle = 279;

// Selections: the band's two forms, the selected items' highlight, border, resize mark and
// group box (each with the form of an item that flashes), connector long labels, the sync count.
inline constexpr int32_t kStyleColorSelectionSharp = 6;
inline constexpr int32_t kStyleColorSelectionUnsharp = 7;
inline constexpr int32_t kStyleActiveSelectionBackground = 8;
inline constexpr int32_t kStyleActiveSelectionBorder = 9;
inline constexpr int32_t kStyleActiveSelectionResizeHandle = 10;
inline constexpr int32_t kStyleActiveSelectionAreaBorder = 11;
inline constexpr int32_t kStyleActiveSelectionWidth = 12;
inline constexpr int32_t kStyleActiveSelectionResizeHandleWidth = 13;
inline constexpr int32_t kStyleActiveSelectionAreaWidth = 14;
inline constexpr int32_t kStyleActiveSelectionFlashBackground = 15;
inline constexpr int32_t kStyleActiveSelectionFlashBorder = 16;
inline constexpr int32_t kStyleActiveSelectionFlashResizeHandle = 17;
inline constexpr int32_t kStyleActiveSelectionGrayOutPrimitive = 25;
// The quick-action strip under the selection: panel, outline width, buttons at rest, hovered
// and with their toggle on.
inline constexpr int32_t kStyleActiveSelectionPanelBackground = 18;
inline constexpr int32_t kStyleActiveSelectionPanelBorder = 19;
inline constexpr int32_t kStyleActiveSelectionBtnIcon = 20;
inline constexpr int32_t kStyleActiveSelectionBtnHoverBackground = 21;
inline constexpr int32_t kStyleActiveSelectionBtnHoverIcon = 22;
inline constexpr int32_t kStyleActiveSelectionBtnActiveBackground = 23;
inline constexpr int32_t kStyleActiveSelectionBtnActiveIcon = 24;
// The in-place name edits: a caption's and a connector name's colours.
inline constexpr int32_t kStyleConnectorLongLabelActiveBackground = 55;
inline constexpr int32_t kStyleConnectorLongLabelActiveText = 58;
inline constexpr int32_t kStyleCaptionActiveBackground = 93;
inline constexpr int32_t kStyleCaptionActiveText = 96;
inline constexpr int32_t kStyleConnectorLongLabelBackground1 = 48;
inline constexpr int32_t kStyleConnectorLongLabelBackground2 = 49;
inline constexpr int32_t kStyleConnectorLongLabelBorderWidth = 50;
inline constexpr int32_t kStyleConnectorLongLabelBorder = 51;
inline constexpr int32_t kStyleConnectorLongLabelText = 52;
inline constexpr int32_t kStyleModuleSyncCount = 122;

// The badges of a followed wireless partner and synced copy: circle, caption box and text;
// the synced copy's error forms and its "OUT OF SYNC" text.
inline constexpr int32_t kStyleFollowWirelessBackground = 26;
inline constexpr int32_t kStyleFollowWirelessBorder = 27;
inline constexpr int32_t kStyleFollowWirelessCaptionBackground = 28;
inline constexpr int32_t kStyleFollowWirelessCaptionBorder = 29;
inline constexpr int32_t kStyleFollowWirelessCaptionText = 30;
inline constexpr int32_t kStyleFollowWirelessBorderWidth = 31;
inline constexpr int32_t kStyleFollowWirelessCaptionBorderWidth = 32;
inline constexpr int32_t kStyleFollowSyncBackground = 33;
inline constexpr int32_t kStyleFollowSyncBorder = 34;
inline constexpr int32_t kStyleFollowSyncCaptionBackground = 35;
inline constexpr int32_t kStyleFollowSyncCaptionBorder = 36;
inline constexpr int32_t kStyleFollowSyncCaptionText = 37;
inline constexpr int32_t kStyleFollowSyncBorderWidth = 38;
inline constexpr int32_t kStyleFollowSyncCaptionBorderWidth = 39;
inline constexpr int32_t kStyleFollowSyncErrorBackground = 40;
inline constexpr int32_t kStyleFollowSyncErrorBorder = 41;
inline constexpr int32_t kStyleFollowSyncErrorCaptionBackground = 42;
inline constexpr int32_t kStyleFollowSyncErrorCaptionBorder = 43;
inline constexpr int32_t kStyleFollowSyncErrorCaptionText = 44;
inline constexpr int32_t kStyleFollowSyncErrorBorderWidth = 45;
inline constexpr int32_t kStyleFollowSyncErrorCaptionBorderWidth = 46;
inline constexpr int32_t kStyleFollowSyncErrorMessageText = 47;

// The front-panel editor: edge bands, out-of-bound marks and grips, item outlines, groups,
// the selection frame, alignment buttons and the coordinate read-out.
inline constexpr int32_t kStyleFloatGuiEditorEdge = 63;
inline constexpr int32_t kStyleColorGuiEditorEdgeSnapped = 64;
inline constexpr int32_t kStyleColorGuiEditorEdgeMoved = 65;
inline constexpr int32_t kStyleColorGuiEditorEdgeItemOutOfBound = 66;
inline constexpr int32_t kStyleColorGuiEditorEdgeHandle = 67;
inline constexpr int32_t kStyleColorGuiEditorFocusGrayOut = 68;
inline constexpr int32_t kStyleFloatGuiEditorItemGroup = 69;
inline constexpr int32_t kStyleColorGuiEditorItemGroup = 70;
inline constexpr int32_t kStyleFloatGuiEditorUnselected = 71;
inline constexpr int32_t kStyleColorGuiEditorUnselected = 72;
inline constexpr int32_t kStyleFloatGuiEditorSelected = 73;
inline constexpr int32_t kStyleColorGuiEditorSelected = 74;
inline constexpr int32_t kStyleColorGuiEditorSingleSelected = 75;
inline constexpr int32_t kStyleColorGuiEditorSingleSelectedCorner = 76;
inline constexpr int32_t kStyleFloatGuiEditorSelectionRect = 77;
inline constexpr int32_t kStyleColorGuiEditorSelectionRect = 78;
inline constexpr int32_t kStyleColorGuiEditorAlignBackground = 79;
inline constexpr int32_t kStyleColorGuiEditorAlignIcon = 80;
inline constexpr int32_t kStyleColorGuiEditorAlignActiveBackground = 81;
inline constexpr int32_t kStyleColorGuiEditorAlignActiveIcon = 82;
inline constexpr int32_t kStyleColorGuiEditorItemCoords = 83;
inline constexpr int32_t kStyleColorGuiEditorItemCoordsOutline = 84;

// Component marks, module bodies and their symbols, shadows, wireless faces and links.
inline constexpr int32_t kStylePrimitiveOutlineSize = 101;
inline constexpr int32_t kStylePrimitiveErrorOutline1 = 102;
inline constexpr int32_t kStylePrimitiveErrorOutline2 = 103;
inline constexpr int32_t kStylePrimitiveErrorBadgeBackground = 104;
inline constexpr int32_t kStylePrimitiveErrorBadgeBorder = 105;
inline constexpr int32_t kStylePrimitiveErrorBadgeText = 106;
inline constexpr int32_t kStylePrimitivePurgeableOutline1 = 107;
inline constexpr int32_t kStylePrimitivePurgeableOutline2 = 108;
inline constexpr int32_t kStylePrimitiveSupersededOutline1 = 109;
inline constexpr int32_t kStylePrimitiveSupersededOutline2 = 110;
inline constexpr int32_t kStyleModuleNoGuiBackground = 111;
inline constexpr int32_t kStyleModuleGuiBackground = 112;
inline constexpr int32_t kStyleModulePropertiesBackground = 113;
inline constexpr int32_t kStyleModuleEmptyGuiNoBorderOutline = 114;
inline constexpr int32_t kStyleModuleSyncIcon = 115;
inline constexpr int32_t kStyleModuleWirelessIcon = 116;
inline constexpr int32_t kStyleModuleWirelessIconActive = 117;
inline constexpr int32_t kStyleModuleInputLabelBackground = 118;
inline constexpr int32_t kStyleModuleInputLabelText = 119;
inline constexpr int32_t kStyleModuleOutputLabelBackground = 120;
inline constexpr int32_t kStyleModuleOutputLabelText = 121;
// The property button's three forms: background, border and icon each.
inline constexpr int32_t kStyleModulePropertySymbol = 123;
inline constexpr int32_t kStyleModulePropertySymbolPin = 126;
inline constexpr int32_t kStyleModulePropertySymbolClose = 129;
inline constexpr int32_t kStylePrimitiveShadowX = 133;
inline constexpr int32_t kStylePrimitiveShadowY = 134;
inline constexpr int32_t kStyleWirelessPrimitiveSymbol = 266;
inline constexpr int32_t kStyleWirelessPrimitiveSymbolActive = 267;
inline constexpr int32_t kStyleLinkDefault = 751;
inline constexpr int32_t kStyleLinkWidth = 752;
inline constexpr int32_t kStyleLinkAutoCreateFlash = 753;
inline constexpr int32_t kStyleLinkDragging = 754;
inline constexpr int32_t kStyleLinkContrastDefault = 756;
inline constexpr int32_t kStyleLinkControlPointProximity = 757;
inline constexpr int32_t kStyleLinkControlPointSize = 758;
inline constexpr int32_t kStyleLinkOrderIndicatorLength = 760;
inline constexpr int32_t kStyleLinkOrderIndicatorWidth = 761;
inline constexpr int32_t kStyleLinkOrderIndicatorSpace = 762;
inline constexpr int32_t kStyleLinkOrderIndicatorColor = 763;
inline constexpr int32_t kStyleLinkError = 764;
inline constexpr int32_t kStyleLinkStraighten = 755;
inline constexpr int32_t kStyleLinkDeleteIconSize = 759;
// The hovered connector's ring.
inline constexpr int32_t kStyleConnectorHighlight1 = 945;
inline constexpr int32_t kStyleConnectorHighlight2 = 946;
inline constexpr int32_t kStyleConnectorHighlightSpace = 947;
inline constexpr int32_t kStyleConnectorHighlightWidth = 948;
// Value read-outs.
inline constexpr int32_t kStyleReadoutColorPreviewBorder = 949;
inline constexpr int32_t kStyleReadoutColorLabel = 950;
inline constexpr int32_t kStyleReadoutColorValue = 951;
inline constexpr int32_t kStyleReadoutColorHex = 952;
inline constexpr int32_t kStyleReadoutAreaLabel = 953;
inline constexpr int32_t kStyleReadoutAreaValue = 954;
inline constexpr int32_t kStyleReadoutAreaSeparator = 955;
inline constexpr int32_t kStyleReadoutBitmapDimension = 956;
inline constexpr int32_t kStyleReadoutBitmapNoValue = 957;
inline constexpr int32_t kStyleReadoutMonoScopeBackground = 958;
inline constexpr int32_t kStyleReadoutMonoScopeBorder = 959;
inline constexpr int32_t kStyleReadoutMonoScopeTrace1 = 960;
inline constexpr int32_t kStyleReadoutMonoValueExponent = 964;
inline constexpr int32_t kStyleReadoutMonoValueNoExponent = 965;
inline constexpr int32_t kStyleReadoutMonoNotProcessed = 966;
inline constexpr int32_t kStyleReadoutMonoBoolValue = 967;

// Option selectors: one group of ten per kind of selector component. An option's colour is
// the group's first id + 3 x state + part; + 9 is the text shown when there are no options.
inline constexpr int32_t kStyleOptionSelectorGroup = 280;
inline constexpr int32_t kStyleMidiInSelectorGroup = 290;
inline constexpr int32_t kStyleMidiOutSelectorGroup = 300;
inline constexpr int32_t kStyleAsioInSelectorGroup = 310;
inline constexpr int32_t kStyleAsioOutSelectorGroup = 320;
inline constexpr int32_t kStyleDsInSelectorGroup = 330;
inline constexpr int32_t kStyleDsOutSelectorGroup = 340;
inline constexpr int32_t kStyleSelectorStateNormal = 0;
inline constexpr int32_t kStyleSelectorStateDisabled = 1;
inline constexpr int32_t kStyleSelectorStateSelected = 2;
inline constexpr int32_t kStyleSelectorPartBackground = 0;
inline constexpr int32_t kStyleSelectorPartBorder = 1;
inline constexpr int32_t kStyleSelectorPartText = 2;
inline constexpr int32_t kStyleSelectorNoOptionText = 9;

constexpr int32_t SelectorStyleId(int32_t group, int32_t state, int32_t part)
{
    return group + 3 * state + part;
}

// The text and code editors: four groups of 26 entries in the same order; the code editors'
// entries name the multi-line entry at the same offset.
inline constexpr int32_t kStyleMultiLineGroup = 350;
inline constexpr int32_t kStyleDspCodeGroup = 376;
inline constexpr int32_t kStyleAsmCodeGroup = 454;
inline constexpr int32_t kStyleRubyCodeGroup = 550;
inline constexpr int32_t kStyleEditorGroupSize = 26;
// The entries of an editor group by the editors' colour index: the group lists the line
// colours' backgrounds before their foregrounds, the editors ask for them in pairs.
inline constexpr int32_t kStyleEditorColourOffsets[kStyleEditorGroupSize] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 17, 22, 18, 23, 19, 24, 20, 25,
};
// The entry of the group that gives an editor colour index; -1 outside the group.
constexpr int32_t EditorColourStyleId(int32_t group, int index)
{
    return index < 0 || index >= kStyleEditorGroupSize ? -1
                                                       : group + kStyleEditorColourOffsets[index];
}

// Syntax colours: a token of class c takes the foreground and background groups' first id + c.
inline constexpr int32_t kStyleDspFormatForeground = 402;
inline constexpr int32_t kStyleDspFormatBackground = 428;
inline constexpr int32_t kStyleDspFormatClassCount = 26;
inline constexpr int32_t kStyleAsmFormatForeground = 480;
inline constexpr int32_t kStyleAsmFormatBackground = 515;
inline constexpr int32_t kStyleAsmFormatClassCount = 35;
inline constexpr int32_t kStyleRubyFormatForeground = 576;
inline constexpr int32_t kStyleRubyFormatBackground = 596;
inline constexpr int32_t kStyleRubyFormatClassCount = 20;

// Connector data types: seven blocks of one entry per type. The three link blocks share one
// order of the types, the four connector blocks another.
inline constexpr int32_t kStyleLinkBlock = 616;
inline constexpr int32_t kStyleLinkHighlightBlock = 661;
inline constexpr int32_t kStyleLinkContrastBlock = 706;
inline constexpr int32_t kStyleConnectorBackgroundBlock = 765;
inline constexpr int32_t kStyleConnectorBorderBlock = 810;
inline constexpr int32_t kStyleConnectorIconBlock = 855;
inline constexpr int32_t kStyleConnectorShadowBlock = 900;
inline constexpr int32_t kStyleTypeBlockSize = 45;

// The value of the entry with the id; never null. An id outside the table, without an entry
// (0) or whose references never resolve reads the zero record (colour 0, size 0).
const CConfigValue* GetSchematicSetting(int32_t id);
// The entry's colour (ARGB) or float value, read anew at every call.
inline uint32_t GetSchematicColour(int32_t id)
{
    return GetSchematicSetting(id)->colour;
}
inline float GetSchematicFloat(int32_t id)
{
    return GetSchematicSetting(id)->floatValue;
}
// Reads "schematic.setting" once, in run mode 0 only.
void LoadSchematicSettings();
std::string GetSchematicSettingsPath();
// The table's entry list, defaults and user objects.
CStyleSettings& GetSchematicStyle();

// The id of the entry with exactly that name (case-sensitive); 0 when there is none.
int32_t FindSchematicSettingId(const std::string& name);

// The id of the colour entry of a syntax class of the DSP (dsp set) or assembly code checker,
// its foreground or its background; -1 for a class the language does not have.
int32_t GetCodeFormatSettingId(bool dsp, int formatClass, bool background);
