#include "media/vision/InstColorDetect.h"

#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{

enum ColorDetectOutput
{
    kColourOutMask,
    kColourOutBox,
    kColourOutCount,
    kColourOutCentreX,
    kColourOutCentreY,
};

// A region of the mask: its outer contour and its area less its holes'.
struct Region
{
    int outer;
    double area;
};

} // namespace

CInstColorDetect::CInstColorDetect(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

platform::RectF* CInstColorDetect::R2L_GetArea(int32_t, int)
{
    return m_count > 0 ? &m_box : nullptr;
}

int32_t CInstColorDetect::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case kColourOutCount:
        return m_count;
    case kColourOutCentreX:
        return m_centreX;
    case kColourOutCentreY:
        return m_centreY;
    default:
        return 0;
    }
}

CInstColorDetect::ChannelRange CInstColorDetect::RangeOf(int channel, float lower, float upper)
{
    // The lower bound is inclusive and the upper one, raised by 1, exclusive, on the 8-bit
    // scale: the whole values from the first at or above the lower to the last below the upper.
    const double scale = channel == 0 ? 0.5 : 1.0;
    const double low = std::ceil(double(lower) * scale);
    const double high = std::ceil(double(upper) * scale + 1.0) - 1.0;
    auto clamp = [](double value) { return int(std::fmax(-1.0, std::fmin(256.0, value))); };
    return {clamp(low), clamp(high)};
}

bool CInstColorDetect::Apply(const cv::Mat& input, cv::Mat& output, int32_t stepPassId)
{
    const FloatArray* lower = InputFloatArray(*this, 1, stepPassId);
    const FloatArray* upper = InputFloatArray(*this, 2, stepPassId);
    const int32_t minimumArea = InputInt(*this, 3, stepPassId);
    if (lower == nullptr || upper == nullptr || lower->size() < 3 || upper->size() < 3)
    {
        m_count = 0;
        m_centreX = 0;
        m_centreY = 0;
        return false;
    }
    // The results change only once every library call has succeeded: a step the library
    // abandons leaves them as they were.

    cv::Mat hsv;
    cv::cvtColor(input, hsv, cv::COLOR_BGR2HSV);
    cv::Scalar first, last;
    for (int channel = 0; channel < 3; ++channel)
    {
        const ChannelRange range = RangeOf(channel, (*lower)[channel], (*upper)[channel]);
        first[channel] = range.first;
        last[channel] = range.last;
    }
    cv::Mat mask;
    cv::inRange(hsv, first, last, mask);
    hsv.release();
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11), cv::Point(5, 5)));
    cv::medianBlur(mask, mask, 13);

    // Regions: each outer contour with its holes (two-level hierarchy).
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    std::vector<Region> regions;
    for (int outer = 0; outer >= 0 && outer < int(contours.size()); outer = hierarchy[outer][0])
    {
        double area = cv::contourArea(contours[outer]);
        for (int hole = hierarchy[outer][2]; hole >= 0; hole = hierarchy[hole][0])
            area -= cv::contourArea(contours[hole]);
        if (area >= double(minimumArea))
            regions.push_back({outer, area});
    }

    platform::RectF box{0, 0, 0, 0};
    int32_t centreX = 0;
    int32_t centreY = 0;
    if (!regions.empty())
    {
        const Region* largest = &regions.front();
        for (const Region& region : regions)
            if (region.area > largest->area)
                largest = &region;
        const std::vector<cv::Point>& points = contours[largest->outer];
        int minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
        double sumX = 0, sumY = 0;
        for (const cv::Point& point : points)
        {
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
            sumX += point.x;
            sumY += point.y;
        }
        box = {float(minX), float(minY), float(maxX - minX), float(maxY - minY)};
        centreX = int32_t(sumX / double(points.size()));
        centreY = int32_t(sumY / double(points.size()));
    }

    output.setTo(cv::Scalar::all(0));
    for (const Region& region : regions)
        cv::drawContours(output, contours, region.outer, cv::Scalar(255, 255, 255, 0), cv::FILLED,
                         cv::LINE_8, hierarchy, 1);

    m_box = box;
    m_count = int32_t(regions.size());
    m_centreX = centreX;
    m_centreY = centreY;
    return true;
}

void CInstColorDetect::TriggerResults(int32_t stepPassId)
{
    for (int output : {kColourOutBox, kColourOutCount, kColourOutCentreX, kColourOutCentreY})
        TriggerOutput(*this, output, stepPassId);
}
