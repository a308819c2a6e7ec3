/*
 * Moves GPS notifications from the library's threads into fields that the outputs read. The
 * handlers only build and post events, and OnSyncEvent stores the values before it triggers the
 * outputs. A whole position travels in one event, so its five values cannot mix with those of
 * another position. Attach, detach and the connected output stay with the base.
 */
#include "hardware/phidgets/InstPhidgetsGPS.h"

#include "graph/OutputTrigger.h"
#include "primitives/system/SyncEvent.h"

#include <memory>

namespace
{

// Ids the base accepts through ServesDevice; another device does not make the component connected.
constexpr int32_t kGpsIds[] = {121};
// The event of a new position; the fix event has the fix output's id.
constexpr int32_t kEventPosition = 2;

// A position as the library reports it, with the heading and velocity read with it; carried
// from the library's thread to the GUI thread by the event that owns it.
struct GpsPosition : SyncBlock
{
    // The zeros stand for heading and velocity if the library writes no value for them.
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double heading = 0;
    double velocity = 0;
};

} // namespace

CInstPhidgetsGPS::CInstPhidgetsGPS(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsGPS::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetGPS_create(&m_handle);
}

void CInstPhidgetsGPS::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetGPS_set_OnPositionChange_Handler(m_handle, &PositionHandler, UserPointer());
    library->CPhidgetGPS_set_OnPositionFixStatusChange_Handler(m_handle, &FixHandler,
                                                               UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsGPS::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kGpsIds, deviceId);
}

int CInstPhidgetsGPS::PositionHandler(phidgets::Handle handle, void* user, double latitude,
                                      double longitude, double altitude)
{
    // Null once destruction has begun; the test comes before any use of the component.
    CInstPhidgets* self = FromUserPointer(user);
    const phidgets::Library* library = phidgets::BoundLibrary();
    if (self == nullptr || library == nullptr)
        return 0;
    auto record = std::make_unique<GpsPosition>();
    record->latitude = latitude;
    record->longitude = longitude;
    record->altitude = altitude;
    // Read through the handle passed in, at the time of the notification, so that heading and
    // velocity belong with this position.
    library->CPhidgetGPS_getHeading(handle, &record->heading);
    library->CPhidgetGPS_getVelocity(handle, &record->velocity);
    self->PostSyncEvent(std::make_unique<SyncEventBlock>(std::move(record), kEventPosition));
    return 0;
}

int CInstPhidgetsGPS::FixHandler(phidgets::Handle, void* user, int status)
{
    // Only status 1 counts as a fix; any other value posts false.
    if (CInstPhidgets* self = FromUserPointer(user))
        self->PostSyncEvent(std::make_unique<SyncEventBool>(status == 1, kOutFix));
    return 0;
}

float CInstPhidgetsGPS::R2L_GetFloat(int32_t, int index)
{
    // Output 6, the heading, is m_values[4]; an index outside 2 to 6 gives 0.
    return index >= kOutLatitude && index <= kOutHeading ? m_values[index - kOutLatitude] : 0;
}

bool CInstPhidgetsGPS::R2L_GetBoolean(int32_t passId, int index)
{
    return index == kOutFix ? m_fix : CInstPhidgets::R2L_GetBoolean(passId, index);
}

void CInstPhidgetsGPS::OnSyncEvent(SyncEvent& event)
{
    // Both the id and the kind of value must match; otherwise the event goes on to the tests
    // below.
    if (event.m_id == kOutFix && event.GetBool() != nullptr)
    {
        m_fix = *event.GetBool();
        TriggerOutput(*this, kOutFix, NewPassId());
        return;
    }
    if (event.m_id != kEventPosition || event.GetBlock() == nullptr)
    {
        CInstPhidgets::OnSyncEvent(event);
        return;
    }
    // The cast is unchecked and relies on the id: a block posted as kEventPosition must be a
    // GpsPosition.
    auto* position = static_cast<GpsPosition*>(event.GetBlock()->get());
    if (position == nullptr)
        return;
    // Follows the output order, with velocity before heading, unlike the fields of GpsPosition;
    // swapping them would exchange two outputs.
    const double values[] = {position->latitude, position->longitude, position->altitude,
                             position->velocity, position->heading};
    // All five are stored before the first trigger, so whatever reads the longitude on the
    // latitude's trigger gets the new one. Floats near 100 degrees are about 0.0000076 apart.
    for (size_t value = 0; value < std::size(values); ++value)
        m_values[value] = static_cast<float>(values[value]);
    // The five outputs of one position share a pass.
    int32_t passId = NewPassId();
    for (int output = kOutLatitude; output <= kOutHeading; ++output)
        TriggerOutput(*this, output, passId);
}
