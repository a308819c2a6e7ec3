#pragma once
// A picture from an SVG file: the file's text is loaded on a trigger and kept with the
// schematic; the parsed picture is drawn into a bitmap of the requested size, per axis
// stretched ("fit"), in the other axis's proportion ("aspect") or at its natural size and
// centred (any other mode).

#include "graph/Inst.h"
#include "primitives/gui/svg/SvgImage.h"

#include <memory>
#include <vector>

class CInstSvg : public CInst
{
public:
    static constexpr int16_t kTypeId = 1185;
    // Only this much of a file (or of stored text) is read.
    static constexpr size_t kMaxTextBytes = 0x100000;
    // The longest side of a bitmap drawn.
    static constexpr int kMaxSide = 32767;

    CInstSvg(CInstCustom* parent, platform::PointF position);
    ~CInstSvg() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The stored text: its length with the terminating zero, then its bytes.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Inputs 1 to 4 drop the bitmap; input 5 loads the file named by input 0.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Drawn on demand from the stored text; none when the text gives no picture.
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;

    const std::vector<char>& GetStoredText() const { return m_text; }
    const CSvgImage* GetImage() const { return m_image.get(); }

private:
    // The picture of the text, or none when it has no positive width and height.
    static std::unique_ptr<CSvgImage> ParseStoredText(const std::vector<char>& text);
    // Both draw a new bitmap; false, keeping the one there was, when the size is beyond the
    // largest picture (kMaxSide a side, platform::Bitmap::kMaxPixels in all) or its memory
    // cannot be had, which is logged.
    bool UpdateBitmap(const CSvgImage& image, int32_t passId);
    bool RenderImage(const CSvgImage& image, platform::SizeF size, platform::PointF offset,
                     platform::PointF scale, float strokeScale);
    void LoadFile(int32_t passId);

    std::unique_ptr<platform::Bitmap> m_bitmap;
    // Zero-terminated; empty without text.
    std::vector<char> m_text;
    std::unique_ptr<CSvgImage> m_image;
    // The size refused last, logged once however often it is asked for.
    platform::SizeF m_refusedSize;
};
