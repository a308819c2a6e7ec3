#pragma once
// The UI style table: the named colours and factors of the editor's windows around the
// schematic (sequencer, toolbox, navigator, bookmarks, connector editor popup, title bar,
// status bar, tooltip), ids 0 to 703. In run mode 0 the user's "ui.setting" in the settings
// folder overrides the built-in defaults; elsewhere the defaults apply.

#include "platform/draw/Color.h"
#include "style/ConfigValue.h"

#include <cstdint>
#include <string>

class CStyleSettings;

// Runs of entries that code reaches as a first id plus an offset chosen by state.

// Sequencer clips: + the clip's colour number, 0 to 10.
inline constexpr int32_t kUiStyleSequencerClipColour = 137;
inline constexpr int32_t kUiStyleSequencerClipColourCount = 11;
// Toolbox item background, top and bottom: + 2 when hovered.
inline constexpr int32_t kUiStyleToolboxItemBackgroundTop = 400;
inline constexpr int32_t kUiStyleToolboxItemBackgroundBottom = 401;
inline constexpr int32_t kUiStyleToolboxItemSelBackgroundTop = 404;
inline constexpr int32_t kUiStyleToolboxItemSelBackgroundBottom = 405;
inline constexpr int32_t kUiStyleHoveredBackgroundOffset = 2;
// Toolbox item favourite button: + state (0 normal, 1 hover, 2 down), + 3 for the active
// variants, + 6 for those of a selected item.
inline constexpr int32_t kUiStyleToolboxItemFavIcon = 411;
inline constexpr int32_t kUiStyleToolboxItemFavFill = 423;
inline constexpr int32_t kUiStyleFavActiveOffset = 3;
inline constexpr int32_t kUiStyleFavSelectedOffset = 6;
// Toolbox item tag: + 0 background, 1 border, 2 text, 3 removed mark.
inline constexpr int32_t kUiStyleToolboxItemTag = 439;
inline constexpr int32_t kUiStyleToolboxItemHovTag = 443;
inline constexpr int32_t kUiStyleToolboxItemSelTag = 447;
inline constexpr int32_t kUiStyleToolboxItemSelHovTag = 451;
// Navigator and bookmark panel items: + 1 when hovered, + 2 for the current item.
inline constexpr int32_t kUiStyleNavigatorItemBackground = 498;
inline constexpr int32_t kUiStyleNavigatorItemBorder = 502;
inline constexpr int32_t kUiStyleNavigatorItemCaption = 506;
inline constexpr int32_t kUiStyleBookmarkItemBackground = 545;
inline constexpr int32_t kUiStyleBookmarkItemBorder = 549;
inline constexpr int32_t kUiStyleBookmarkItemCaption = 553;
inline constexpr int32_t kUiStyleItemHoveredOffset = 1;
inline constexpr int32_t kUiStyleItemCurrentOffset = 2;
// Bookmark and add-bookmark buttons of both panels: + state (0 normal, 1 hover, 2 down).
inline constexpr int32_t kUiStyleNavigatorBookmarkBackground = 510;
inline constexpr int32_t kUiStyleNavigatorBookmarkBorder = 513;
inline constexpr int32_t kUiStyleNavigatorBookmarkText = 516;
inline constexpr int32_t kUiStyleNavigatorAddBookmarkBackground = 519;
inline constexpr int32_t kUiStyleNavigatorAddBookmarkBorder = 522;
inline constexpr int32_t kUiStyleNavigatorAddBookmarkText = 525;
inline constexpr int32_t kUiStyleBookmarkBookmarkBackground = 557;
inline constexpr int32_t kUiStyleBookmarkBookmarkBorder = 560;
inline constexpr int32_t kUiStyleBookmarkBookmarkText = 563;
inline constexpr int32_t kUiStyleBookmarkAddBookmarkBackground = 566;
inline constexpr int32_t kUiStyleBookmarkAddBookmarkBorder = 569;
inline constexpr int32_t kUiStyleBookmarkAddBookmarkText = 572;
// Tooltip colours.
inline constexpr int32_t kUiStyleColorTooltipBackground = 700;
inline constexpr int32_t kUiStyleColorTooltipBorder = 701;
inline constexpr int32_t kUiStyleColorTooltipText = 702;
inline constexpr int32_t kUiStyleColorTooltipTitle = 703;

// The value of the entry with the id; never null. An id outside the table or whose
// references never resolve reads the zero record (colour 0, factor 0).
const CConfigValue* GetUiSetting(int32_t id);
// The colour of the entry with the id, for brushes and pens.
platform::Color GetUiColour(int32_t id);
// Reads "ui.setting" once, in run mode 0 only.
void LoadUiSettings();
std::string GetUiSettingsPath();
// The table's entry list, defaults and user objects.
CStyleSettings& GetUiStyle();
