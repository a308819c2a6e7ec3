/*
 * Moves the non-zero flag words of a buffer's lines into a map and back, so that restoring
 * replaces whatever flags the buffer held.
 */
#include "editor/code/view/LineFlags.h"

#include "editor/code/view/CodeViewColors.h"
#include "platform/ui/TextBuffer.h"

void SaveLineFlags(const platform::TextBuffer& buffer, std::map<int32_t, int32_t>& flags)
{
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line)
        if (const uint32_t lineFlags = buffer.GetLineFlags(line))
            flags[line] = int32_t(lineFlags);
}

bool RestoreLineFlags(platform::TextBuffer& buffer, const std::map<int32_t, int32_t>& flags)
{
    // Lines missing from the map had no flags when saved, so they need clearing too.
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line)
        buffer.SetLineFlags(line, 0);
    bool bookmarks = false;
    for (const auto& [line, value] : flags)
    {
        // The plain bookmark is the top bit, which makes the stored value negative; the cast
        // brings back the same bits.
        const uint32_t lineFlags = uint32_t(value);
        buffer.SetLineFlag(line, lineFlags, true);
        if ((lineFlags & kLineFlagAnyBookmark) != 0)
            bookmarks = true;
    }
    return bookmarks;
}
