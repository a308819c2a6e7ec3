/*
 * Passes the current bounds to the library at each Learn and Track, so a changed field takes
 * effect at the next frame without a new start.
 */
#include "media/vision/CamShiftTracker.h"

CCamShiftTracker::CCamShiftTracker() = default;

CCamShiftTracker::~CCamShiftTracker() = default;

IVisionCamShift::Settings CCamShiftTracker::GetSettings() const
{
    return {m_hueMinimum, m_hueMaximum, m_valueMinimum, m_valueMaximum, m_saturationMinimum};
}

bool CCamShiftTracker::HasHistogram() const
{
    return m_library && m_library->HasHistogram();
}

void CCamShiftTracker::StartTracking(const CVisionImage& frame, const Window& window)
{
    if (!m_library)
        m_library = LoadedVisionLibrary().NewCamShift();
    m_library->Learn(frame, window, GetSettings());
    // Stored only after Learn returns: when it raises, the previous search window stays.
    m_window = window;
}

CCamShiftTracker::Box CCamShiftTracker::Track(const CVisionImage& frame)
{
    if (!m_library)
        m_library = LoadedVisionLibrary().NewCamShift();
    return m_library->Track(frame, m_window, GetSettings());
}
