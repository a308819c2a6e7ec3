#pragma once
// Bitmap components that make new bitmaps from the one on input 0 when triggered: a copy
// scaled by a factor (CInstBitmapResize), a file written in a format (CInstBitmapSave), and a
// held copy that the schematic stores (CInstBitmapSampleAndHold).

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "primitives/gui/InstOwnedBitmap.h"

#include <memory>

class CInstBitmapResize : public CInstOwnedBitmap
{
public:
    static constexpr int16_t kTypeId = 275;
    CInstBitmapResize(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapResize(CInstCustom* parent, platform::PointF position)
        : CInstBitmapResize(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 2: the bitmap drawn into one of its size times the scale (input 1), truncated.
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstBitmapSave : public CInst
{
public:
    static constexpr int16_t kTypeId = 274;
    CInstBitmapSave(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapSave(CInstCustom* parent, platform::PointF position)
        : CInstBitmapSave(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 2: the bitmap written to the path of input 1 in the format of input 3, its folders
    // made first; output 0 fires whatever the outcome. The pass copies the bitmap; the
    // encoding and the write run after it (on the GUI thread, holding no lock), and output 0
    // fires in a later pass. A trigger of the audio thread is handed to the GUI thread.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    struct SaveRequest
    {
        std::shared_ptr<platform::Bitmap> bitmap;
        std::string path;
        std::string format;
    };
    static bool Write(SaveRequest& request);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<SaveRequest, bool> m_write;
};

class CInstBitmapSampleAndHold : public CInstOwnedBitmap
{
public:
    static constexpr int16_t kTypeId = 281;
    CInstBitmapSampleAndHold(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapSampleAndHold(CInstCustom* parent, platform::PointF position)
        : CInstBitmapSampleAndHold(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // A byte, 1 when a bitmap follows (as a count and the bytes in the format of input 2);
    // nothing is stored with the format "none".
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Input 1: holds a copy of the bitmap on input 0 (none without one).
    void L2R_TriggerId(int32_t passId, int index) override;
};
