#pragma once
// Arrays of bitmaps: built entry by entry from picture files (CInstBitmapArrayFromFile) or
// from the bitmap on an input (CInstBitmapArrayFromBitmap), and read by index
// (CInstBitmapArrayGetAt). Entries may be empty; the array owns its bitmaps.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "primitives/gui/InstOwnedBitmap.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The array and what the two building components share: the index input 1, the set trigger
// input 2, the format input 3 for storing, the clear trigger input 4; output 0 the array and
// output 1 a trigger.
class CInstBitmapArrayBase : public CInst
{
public:
    CInstBitmapArrayBase(int16_t typeId, CInstCustom* parent, platform::PointF position);
    // Frees every entry.
    ~CInstBitmapArrayBase() override;

    // A count, then per entry a byte (0 for an empty entry or the format "none"), and for a
    // 1 a byte count and the entry encoded in the format. Empty entries are read back as
    // empty entries, so that later entries keep their indexes.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    BitmapArray* R2L_GetBitmapArray(int32_t passId, int index) override;
    // Input 2 sets the entry at the index (see SetEntry), input 4 empties the array.
    void L2R_TriggerId(int32_t passId, int index) override;

    // The largest index an entry is set at.
    static constexpr int32_t kMaxIndex = (1 << 16) - 1;

protected:
    // The bitmap for the entry; none leaves the entry empty. Returns false to leave the array
    // as it is.
    virtual bool MakeEntry(std::unique_ptr<platform::Bitmap>& entry) = 0;
    // Replaces the entry at the index (0 to kMaxIndex), the array extended with empty entries.
    void SetEntry(int32_t at, std::unique_ptr<platform::Bitmap> entry);
    // Each output fires with a fresh pass id.
    void TriggerOutputs();

private:
    // The entries, shared with the readers that were answered them, and the array the output
    // gives; an entry is never drawn over, only replaced.
    struct Entries
    {
        std::vector<std::shared_ptr<platform::Bitmap>> bitmaps;
        BitmapArray array;
    };

    // Owned by the holder of the audio mutex: a trigger makes an entry outside and puts it in
    // place under the mutex, and a save copies the entries under it. The audio thread reads
    // them as they are; any other thread is answered a copy of its own, whose entries stay
    // alive for it until it asks again (a paint's taken while the mutex is free).
    Entries m_entries;
    CThreadAnswers<Entries> m_answers;
};

class CInstBitmapArrayFromFile : public CInstBitmapArrayBase
{
public:
    static constexpr int16_t kTypeId = 269;
    CInstBitmapArrayFromFile(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapArrayFromFile(CInstCustom* parent, platform::PointF position)
        : CInstBitmapArrayFromFile(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 2 loads the file of input 0 at the index: the file is read and decoded outside the
    // pass (on the GUI thread after it, holding no lock), and the entry goes in place and the
    // outputs fire in a later pass; a trigger of a thread without the GUI lock (the audio
    // thread) is handed to the GUI thread first. Loads asked for while one is read wait for
    // it together, the newest file of each index kept. A clear drops what loads asked for
    // before it bring.
    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    // The picture in the file of input 0; the array stays as it is when the file is missing.
    bool MakeEntry(std::unique_ptr<platform::Bitmap>& entry) override;

private:
    // The file to load at each index.
    using FileLoads = std::map<int32_t, std::string>;
    // A file read outside the pass: its picture, none when the file is missing.
    struct PictureRead
    {
        int32_t at = 0;
        bool found = false;
        std::unique_ptr<platform::Bitmap> picture;
    };
    static std::vector<PictureRead> ReadPictures(FileLoads& loads);
    // Puts the pictures read in place, each load firing the outputs.
    void TakePictures(std::vector<PictureRead>& files);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<FileLoads, std::vector<PictureRead>> m_fileLoads;
};

class CInstBitmapArrayFromBitmap : public CInstBitmapArrayBase
{
public:
    static constexpr int16_t kTypeId = 280;
    CInstBitmapArrayFromBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapArrayFromBitmap(CInstCustom* parent, platform::PointF position)
        : CInstBitmapArrayFromBitmap(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    // A premultiplied copy of the bitmap on input 0; an empty entry without one.
    bool MakeEntry(std::unique_ptr<platform::Bitmap>& entry) override;
};

class CInstBitmapArrayGetAt : public CInstOwnedBitmap
{
public:
    static constexpr int16_t kTypeId = 270;
    CInstBitmapArrayGetAt(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapArrayGetAt(CInstCustom* parent, platform::PointF position)
        : CInstBitmapArrayGetAt(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    // Input 2: the entry at the index read again; both outputs fire.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    // A copy of the entry of the array (input 0) at the index (input 1); none outside the
    // array and for an empty entry.
    void Recompute();
};
