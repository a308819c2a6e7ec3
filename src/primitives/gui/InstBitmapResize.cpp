/*
 * Three components act on the bitmap at input 0 when triggered. CInstBitmapResize draws it into a
 * new bitmap, CInstBitmapSampleAndHold keeps a premultiplied copy that goes into the schematic,
 * and CInstBitmapSave hands a clone to work that runs outside the pass. The first two replace the
 * bitmap they own and fire their outputs within the trigger; the save fires its outputs when the
 * write has finished.
 */
#include "primitives/gui/InstBitmapResize.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/BitmapFiles.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/InstBitmapCreate.h"
#include "primitives/gui/draw/DrawArchive.h"

#include <cmath>

namespace
{

// The truncated product, 0 for anything not above 0 or past the largest picture's side.
int32_t ScaledSide(int32_t side, float scale)
{
    // A side of 100 at a scale of 0.333 gives 33.
    const double scaled = std::trunc(double(side) * scale);
    // The range is checked before the cast, because converting a double that does not fit is
    // undefined. A product that is not a number fails the first test, an infinite one the second.
    return scaled > 0 && scaled <= double(platform::Bitmap::kMaxPixels) ? int32_t(scaled) : 0;
}

} // namespace

CInstBitmapResize::CInstBitmapResize(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstOwnedBitmap(typeId, parent, position)
{
}

std::string CInstBitmapResize::GetName()
{
    return ComponentText(20548, "Resize Bitmap");
}

std::string CInstBitmapResize::GetHelpText()
{
    return ComponentText(20547, "A copy of a bitmap scaled by a factor");
}

void CInstBitmapResize::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 2)
        return;
    platform::Bitmap* bitmap = InputBitmap(*this, 0, passId);
    const float scale = InputFloat(*this, 1, passId);
    // Without an input bitmap the previous result stays and no output fires.
    if (bitmap == nullptr)
        return;
    // If one side comes out as 0, the whole result is the failed 0 x 0 bitmap: 3 x 200 at 0.25
    // asks for 0 x 50.
    const int32_t width = ScaledSide(bitmap->GetWidth(), scale);
    const int32_t height = ScaledSide(bitmap->GetHeight(), scale);
    // Drawn before the old copy goes: the input may be this component's own output.
    std::unique_ptr<platform::Bitmap> resized = MakeEmptyBitmap(width, height);
    platform::Graphics graphics(resized.get());
    graphics.DrawImage(bitmap, platform::RectF{0, 0, float(width), float(height)});
    m_bitmap = std::move(resized);
    const int32_t freshPassId = NewPassId();
    TriggerAllOutputs(*this, freshPassId);
}

// The finish handler ignores the result of the write, so a failed write fires the outputs too.
CInstBitmapSave::CInstBitmapSave(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position),
      m_write(&Write, [this](bool&) { TriggerAllOutputs(*this, NewPassId()); })
{
    // A save asked for just before the close is written all the same.
    m_write.KeepWorkWhenGone();
}

// Static, and works on the request alone, which is what lets a kept save run after its component
// is gone.
bool CInstBitmapSave::Write(SaveRequest& request)
{
    const CSlowStep slow("bitmap save");
    return WriteBitmapFile(*request.bitmap, request.path, request.format);
}

std::string CInstBitmapSave::GetName()
{
    return ComponentText(20550, "Save Bitmap");
}

std::string CInstBitmapSave::GetHelpText()
{
    return ComponentText(20549, "Writes a bitmap to a file in a picture format");
}

void CInstBitmapSave::L2R_TriggerId(int32_t, int index)
{
    // The index is tested first, so that triggers of other inputs are not handed over. After a
    // hand-over the same trigger arrives again on the GUI thread and passes.
    if (index != 2 || m_handOver.Defer(*this, index))
        return;
    platform::Bitmap* bitmap = InputBitmap(*this, 0, NewPassId());
    if (bitmap == nullptr)
        return;
    // The write may come later, so it gets a clone of its own; changes to the input's bitmap after
    // this line do not reach the file.
    SaveRequest request{std::shared_ptr<platform::Bitmap>(bitmap->Clone(bitmap->GetPixelFormat())),
                        InputString(*this, 1, NewPassId()), InputString(*this, 3, NewPassId())};
    m_write.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

CInstBitmapSampleAndHold::CInstBitmapSampleAndHold(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position)
    : CInstOwnedBitmap(typeId, parent, position)
{
}

std::string CInstBitmapSampleAndHold::GetName()
{
    return ComponentText(25339, "Bitmap Sample and Hold");
}

std::string CInstBitmapSampleAndHold::GetHelpText()
{
    return ComponentText(25340, "Holds a copy of a bitmap when triggered and stores it");
}

void CInstBitmapSampleAndHold::Load(platform::Archive& archive, int)
{
    // Dropped first, so a stored 0 byte leaves nothing held.
    m_bitmap.reset();
    if (archive.Get<uint8_t>() != 0)
        m_bitmap = ArchiveReadImage(archive);
}

void CInstBitmapSampleAndHold::Save(platform::Archive& archive)
{
    // Triggers of any thread replace the bitmap under the audio mutex; it is encoded after it.
    std::shared_ptr<platform::Bitmap> held;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // Takes a share in the bitmap. A trigger during the encoding only lets go of the
        // component's own share, and the pixels being written stay alive.
        held = m_bitmap;
    }
    const std::string format = InputString(*this, 2, NewPassId());
    // Both cases store the same 0 byte, so a bitmap held under the format "none" is absent after
    // loading.
    if (held == nullptr || format == kNoBitmapFormat)
    {
        archive << uint8_t{0};
        return;
    }
    archive << uint8_t{1};
    ArchiveWriteImage(archive, held.get(), BitmapMimeType(format));
}

void CInstBitmapSampleAndHold::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    m_bitmap.reset();
    if (platform::Bitmap* bitmap = InputBitmap(*this, 0, passId))
        m_bitmap = PremultipliedCopy(*bitmap);
    // Fires with nothing held too, so that readers learn that the bitmap is gone.
    TriggerAllOutputs(*this, passId);
}
