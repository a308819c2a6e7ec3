#pragma once
// A picture from an SVG file: the file's text is loaded on a trigger and kept with the
// schematic; the parsed picture is drawn into a bitmap of the requested size, per axis
// stretched ("fit"), in the other axis's proportion ("aspect") or at its natural size and
// centred (any other mode).

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/PublishedValue.h"
#include "primitives/gui/svg/SvgImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    // Inputs 1 to 4 drop the bitmap. Input 5 loads the file named by input 0: the path and the
    // placement inputs are read in the pass, the file is read, parsed and drawn after it (on the
    // GUI thread, holding no lock), and the text, picture and bitmap go in place and the
    // outputs fire in a later pass. A trigger of a thread without the GUI lock (the audio
    // thread) is handed to the GUI thread first.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The bitmap in place, or else one drawn from the stored text for the inputs as they are
    // now; none when the text gives no picture. The requesting thread keeps it until it asks
    // again. A paint draws nothing: while none is in place it answers the bitmap an earlier
    // paint drew, and the picture is drawn after the GUI thread's pass and put in place in a
    // later one, which fires output 0.
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;

    // For the holder of the audio mutex, which alone replaces the text.
    const std::vector<char>& GetStoredText() const { return m_source.load()->text; }
    const CSvgImage* GetImage() const { return m_source.load()->image.get(); }

private:
    // The stored text and its picture, replaced whole by a load (of the schematic or of a file)
    // and read by requests of any thread.
    struct Source
    {
        // Zero-terminated; empty without text.
        std::vector<char> text;
        // None when the text gives no picture.
        std::shared_ptr<const CSvgImage> image;
    };

    // The placement inputs as a pass read them: a size only where its input is linked.
    struct PlaceInputs
    {
        std::optional<float> width;
        std::optional<float> height;
        std::string horizontal;
        std::string vertical;
    };
    // Where the picture goes in a bitmap of the size.
    struct Placement
    {
        platform::SizeF size;
        platform::PointF offset;
        platform::PointF scale;
        float strokeScale = 1;
    };
    // The size refused last, logged once however often it is asked for, on any thread.
    struct RefusedSize
    {
        std::mutex lock;
        platform::SizeF size;
    };
    // A drawing asked for by a paint: what it draws, and the bitmaps taken away before it.
    struct Drawing
    {
        std::shared_ptr<const CSvgImage> image;
        Placement placement;
        std::shared_ptr<RefusedSize> refused;
        uint64_t generation = 0;
    };
    struct Drawn
    {
        std::shared_ptr<platform::Bitmap> bitmap;
        uint64_t generation = 0;
    };
    // A file load asked for by a pass, and what it read, parsed and drew.
    struct FileLoad
    {
        std::string path;
        PlaceInputs place;
        std::shared_ptr<RefusedSize> refused;
        uint64_t generation = 0;
    };
    struct FileLoaded
    {
        enum Outcome
        {
            kMissing,
            // Empty, no picture, or none that could be drawn: nothing changes.
            kNothing,
            kLoaded,
        } outcome = kNothing;
        std::shared_ptr<const Source> source;
        std::shared_ptr<platform::Bitmap> bitmap;
        uint64_t generation = 0;
    };

    // The picture of the text, or none when it has no positive width and height.
    static std::unique_ptr<CSvgImage> ParseStoredText(const std::vector<char>& text);
    PlaceInputs ReadPlaceInputs(int32_t passId);
    static Placement PlaceImage(const CSvgImage& image, const PlaceInputs& inputs);
    // Both draw a new bitmap; none when the size is beyond the largest picture (kMaxSide a
    // side, platform::Bitmap::kMaxPixels in all) or its memory cannot be had, which is logged.
    std::shared_ptr<platform::Bitmap> DrawBitmap(const CSvgImage& image, int32_t passId);
    static std::shared_ptr<platform::Bitmap>
    RenderImage(const CSvgImage& image, const Placement& placement, RefusedSize& refused);
    static Drawn Draw(Drawing& drawing);
    // In a pass: puts a paint's drawing in place unless a bitmap was taken away since.
    void PutDrawingInPlace(Drawn& drawn);
    // Outside every pass: reads, parses and draws the file.
    static FileLoaded ReadFile(FileLoad& load);
    // In a pass: puts a file's text, picture and bitmap in place and fires the outputs.
    void PutFileInPlace(FileLoaded& loaded);
    // Takes the bitmap away (none, or a new one) so that no bitmap drawn before is put in place
    // by a request that is drawing it now.
    void ReplaceBitmap(std::shared_ptr<platform::Bitmap> bitmap);

    std::atomic<std::shared_ptr<const Source>> m_source;
    // Replaced by triggers, and by requests that find none.
    CPublishedValue<platform::Bitmap> m_bitmap;
    // Counts the bitmaps taken away: a request puts the one it drew in place only while the
    // count is the one it read before it read the inputs.
    std::atomic<uint64_t> m_bitmapGeneration{0};
    std::shared_ptr<RefusedSize> m_refused = std::make_shared<RefusedSize>();
    // The bitmap paints answer while none is in place; only the holder of the drawing mutex
    // touches it.
    std::shared_ptr<platform::Bitmap> m_painted;
    COutsidePassWork<Drawing, Drawn> m_drawing;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<FileLoad, FileLoaded> m_fileLoad;
};
