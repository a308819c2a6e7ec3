#pragma once
// A picture from a file or the clipboard, held in the engine's image pool (the process-wide
// pool without an engine) and answered as a bitmap with its width and height. It can show in
// its module's property panel, with the bitmap control module as its control. The schematic
// stores the picture's pool index, or the picture itself as PNG.

#include "engine/GuiThreadHandOver.h"
#include "engine/ImagePool.h"
#include "engine/OutsidePass.h"
#include "graph/InstProperty.h"
#include "graph/RequestLock.h"

#include <memory>
#include <string>

class CInstBitmapFile : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 105;
    // The MODULE resource of the property control.
    static constexpr int kControlResource = 4008;
    // The first format version that stores a pool index, and the first with the property part.
    static constexpr int kFirstPoolIndexVersion = 79;
    static constexpr int kFirstPropertyVersion = 160;

    CInstBitmapFile(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapFile(CInstCustom* parent, platform::PointF position)
        : CInstBitmapFile(kTypeId, parent, position)
    {
    }
    // Releases the picture.
    ~CInstBitmapFile() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // While detached only the pool index is kept, so that an undone deletion finds the same
    // pooled picture again.
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void CreatePropertyControl() override;
    void OnPropertyValue(int32_t passId, int index) override;

    // Output 0.
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    // Output 1 the width, output 2 the height; 0 without a picture.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Input 1 loads the file named by input 0, input 2 pastes the clipboard's picture,
    // input 3 clears. The file is read and decoded, and the picture compared with the pool's
    // pictures, outside the pass (on the GUI thread after it, holding no lock), and the
    // picture goes out in a later pass; a trigger of a thread without the GUI lock (the audio
    // thread) is handed to the GUI thread first. A picture the pool lets go is freed after the
    // pass.
    void L2R_TriggerId(int32_t passId, int index) override;

    CImagePoolItem* GetItem() const { return m_item; }
    // The picture of a file, or a copy of a bitmap, replaces the picture and goes out; the
    // displayed picture, null when the file cannot be read as one.
    const platform::Bitmap* LoadPictureFile(const std::string& path);
    const platform::Bitmap* TakePicture(const platform::Bitmap& picture);

private:
    CImagePool& Pool();
    void ReleaseItem();
    void RememberIndex();
    void TakeRememberedItem();
    void TriggerOutputs();
    // A file's picture read outside the pass (null when the file was no picture), and the
    // position of the equal picture among the pool's pictures when the load was asked for.
    struct PictureLoad
    {
        std::string path;
        std::unique_ptr<CImagePoolItem> item;
        PooledPictures pooled;
        int32_t equal = -1;
    };
    static PictureLoad ReadAndCompare(PictureLoad& load);
    // Puts a picture read outside the pass in place.
    void TakeLoadedItem(PictureLoad& load);
    // The property control shows the picture in place.
    void UpdatePropertyItem();

    // Changed by triggers and edits, under the audio mutex.
    CImagePoolItem* m_item = nullptr;
    int32_t m_rememberedIndex = -1;
    // The pictures answered to threads other than the audio thread, kept alive for them until
    // they ask again, and a paint's width and height (RequestLock.h).
    CThreadAnswers<std::shared_ptr<platform::Bitmap>> m_pictures;
    CPaintKept<int32_t> m_paintedWidth;
    CPaintKept<int32_t> m_paintedHeight;
    // A file's load and the clipboard are the GUI thread's: a trigger of another thread reaches
    // them there.
    CGuiThreadHandOver m_handOver;
    // Reads, decodes and compares a file's picture outside every pass.
    COutsidePassWork<PictureLoad, PictureLoad> m_fileLoad;
};
