#pragma once
// The pictures a recorded drawing made: a body that paints only what a clip shows makes its
// picture no larger than the clip, placed at the clip's corner.

#include "platform/draw/RecordingGraphics.h"

#include <gtest/gtest.h>

// Checks each picture the graphics recorded against the clip (a pixel more for edges off the
// pixel grid); answers how many there were.
inline int ExpectPicturesWithinClip(const platform::RecordingGraphics& graphics,
                                    const platform::RectF& clip)
{
    int pictures = 0;
    for (const platform::RecordingGraphics::Record& record : graphics.GetRecords())
    {
        if (record.kind != platform::RecordingGraphics::Kind::Image)
            continue;
        ++pictures;
        EXPECT_LE(record.source.Width, clip.Width + 1);
        EXPECT_LE(record.source.Height, clip.Height + 1);
        EXPECT_EQ(record.corners[0], (platform::PointF{clip.X, clip.Y}));
    }
    return pictures;
}
