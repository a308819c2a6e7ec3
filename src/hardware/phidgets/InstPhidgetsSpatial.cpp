/*
 * Carries samples from the library to the component's outputs. SpatialDataHandler passes one to
 * OnSpatialData, which posts it as an event; OnSyncEvent then stores it, updates the averaged
 * orientation and triggers the outputs, whose values R2L_GetFloat reads from what was stored. The
 * stored values are written on the event side, so the handler must not touch them. CreateHandle
 * has to come before RegisterHandlers, which uses the handle.
 */
#include "hardware/phidgets/InstPhidgetsSpatial.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "primitives/system/SyncEvent.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Both memcpy calls below move sizeof(Sample) bytes, so a record of another size would be overrun
// or left partly unset.
static_assert(sizeof(CInstPhidgetsSpatial::Sample) == sizeof(SyncSpatialRecord));

namespace
{

constexpr int32_t kSpatialIds[] = {51, 127};

} // namespace

CInstPhidgetsSpatial::CInstPhidgetsSpatial(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsSpatial::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetSpatial_create(&m_handle);
}

void CInstPhidgetsSpatial::RegisterHandlers()
{
    phidgets::BoundLibrary()->CPhidgetSpatial_set_OnSpatialData_Handler(
        m_handle, &SpatialDataHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsSpatial::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kSpatialIds, deviceId);
}

int CInstPhidgetsSpatial::SpatialDataHandler(phidgets::Handle, void* user, void** samples,
                                             int count)
{
    // Only the first sample of a batch is used.
    auto* self = static_cast<CInstPhidgetsSpatial*>(FromUserPointer(user));
    if (self != nullptr && samples != nullptr && count > 0 && samples[0] != nullptr)
        self->OnSpatialData(*static_cast<const Sample*>(samples[0]));
    return 0;
}

void CInstPhidgetsSpatial::OnSpatialData(const Sample& sample)
{
    // The event gets its own copy, so it does not depend on the library's buffer after the handler
    // returns.
    SyncSpatialRecord record;
    std::memcpy(record.data(), &sample, sizeof(Sample));
    PostSyncEvent(std::make_unique<SyncEventSpatial>(record, kEventSample));
}

void CInstPhidgetsSpatial::StoreSample(const Sample& sample)
{
    std::copy_n(sample.acceleration, 3, m_values.begin());
    std::copy_n(sample.angularRate, 3, m_values.begin() + 3);
    const double* field = sample.magneticField;
    // One axis at 1000 or more, as in {0.2, 1000, 0.1}, keeps the whole previous field and its
    // time; the other values are still updated.
    if (field[0] < kMissingField && field[1] < kMissingField && field[2] < kMissingField)
    {
        std::copy_n(field, 3, m_values.begin() + 6);
        m_seconds = sample.seconds;
        m_microseconds = sample.microseconds;
    }
}

void CInstPhidgetsSpatial::OnSyncEvent(SyncEvent& event)
{
    if (event.m_id == kEventSample && event.GetSpatial() != nullptr)
    {
        Sample sample;
        std::memcpy(&sample, event.GetSpatial()->data(), sizeof(Sample));
        StoreSample(sample);
        // Taken from m_values, not from the sample: when the compass reading is missing, the last
        // good field goes with the new acceleration.
        m_orientation.Add({m_values[0], m_values[1], m_values[2]},
                          {m_values[6], m_values[7], m_values[8]});
        // Outputs 4 to 15: nine values, two tilt angles and the heading.
        TriggerOutputsFresh(*this, kOutAcceleration, kOutHeading);
        return;
    }
    CInstPhidgets::OnSyncEvent(event);
    if (event.m_id != kEventAttached)
        return;
    // Cleared first, so the counts of an earlier board do not remain when the library is absent.
    m_axisCounts = {};
    if (const phidgets::Library* library = phidgets::LibraryIfPresent())
    {
        library->CPhidgetSpatial_getAccelerationAxisCount(m_handle, &m_axisCounts[0]);
        library->CPhidgetSpatial_getGyroAxisCount(m_handle, &m_axisCounts[1]);
        library->CPhidgetSpatial_getCompassAxisCount(m_handle, &m_axisCounts[2]);
    }
    TriggerOutputsFresh(*this, kOutAccelerationAxes, kOutAccelerationAxes + 2);
}

int32_t CInstPhidgetsSpatial::R2L_GetInt(int32_t, int index)
{
    int axes = index - kOutAccelerationAxes;
    return axes >= 0 && axes < 3 ? m_axisCounts[axes] : 0;
}

float CInstPhidgetsSpatial::R2L_GetFloat(int32_t, int index)
{
    const CSpatialOrientation::Angles& angles = m_orientation.GetAngles();
    // Outputs 4 to 12 map to values 0 to 8: output 10 gives value 6, the magnetic field's x.
    int value = index - kOutAcceleration;
    if (value >= 0 && value < static_cast<int>(m_values.size()))
        return static_cast<float>(m_values[value]);
    switch (index)
    {
    case kOutTiltA:
        return angles.tiltA;
    case kOutTiltA + 1:
        return angles.tiltB;
    case kOutHeading:
        return angles.heading;
    default:
        return 0;
    }
}

void CInstPhidgetsSpatial::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index != kInDataRate && index != kInZeroGyro)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // Connected or not: the library refuses while no board is attached.
    const phidgets::Library* library =
        LibraryForStep(index, [this, index] { L2R_TriggerId(NewPassId(), index); });
    if (library == nullptr || m_handle == nullptr)
        return;
    if (index == kInZeroGyro)
    {
        library->CPhidgetSpatial_zeroGyro(m_handle);
        return;
    }
    // A missing input counts as rate 0, which is rounded like any other.
    CConnectorIn* input = GetInput(index);
    int32_t rate = input != nullptr ? input->GetInt(passId) : 0;
    library->CPhidgetSpatial_setDataRate(m_handle, RoundSpatialDataRate(rate));
}
