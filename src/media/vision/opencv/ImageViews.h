#pragma once
// Frames between the vision components and the image library: a library image over a frame's
// own pixels (no copy), a frame copied from a library image, and library errors turned into
// CVisionError. Header only: the vision companion and the tests that check it build it.

#include "media/vision/VisionLibrary.h"

#include <opencv2/core.hpp>

// A library image over the frame's pixels; an empty one for an empty frame. The frame keeps the
// pixels: the image must not outlive it, and a library call that writes it writes the frame.
inline cv::Mat AsLibraryImage(const CVisionImage& frame)
{
    if (frame.IsEmpty())
        return cv::Mat();
    return cv::Mat(frame.GetHeight(), frame.GetWidth(), CV_8UC(frame.GetChannels()),
                   const_cast<uint8_t*>(frame.GetData()));
}

// The image's pixels in a frame of their own; an empty frame for an empty image or one whose
// channels are not 8-bit or number more than four.
inline CVisionImage FromLibraryImage(const cv::Mat& image)
{
    if (image.empty() || image.dims != 2 || image.depth() != CV_8U ||
        image.channels() > CVisionImage::kMaxChannels)
        return {};
    CVisionImage frame(image.cols, image.rows, image.channels());
    for (int y = 0; y < image.rows; ++y)
        std::memcpy(frame.GetRow(y), image.ptr(y), frame.GetRowBytes());
    return frame;
}

// Runs the library's work; a library error leaves as a CVisionError with its description.
template <typename Work> auto RunLibrary(Work&& work) -> decltype(work())
{
    try
    {
        return work();
    }
    catch (const cv::Exception& error)
    {
        throw CVisionError(error.err);
    }
}
