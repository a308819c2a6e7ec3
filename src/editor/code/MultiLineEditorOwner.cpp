#include "editor/code/MultiLineEditorOwner.h"

uint32_t IMultiLineEditorOwner::GetFormatColor(int, bool)
{
    return 0x00FFFFFF;
}

bool IMultiLineEditorOwner::LoadContextMenu(platform::PopupMenu*)
{
    // The menu resource is not part of this build: the editor shows no context menu.
    return false;
}
