/*
 * Builds arrays of bitmaps entry by entry and copies single entries out again. A set trigger reads
 * the index, has the derived class make a bitmap, and SetEntry swaps it in under the audio mutex;
 * slow work and freeing stay outside that lock. The file variant splits a set in two when it may
 * not run at once: ReadPictures decodes, then TakePictures places the results. Shared pointers own
 * the bitmaps, while a parallel array of raw pointers is what the output hands to readers.
 */
#include "primitives/gui/InstBitmapArray.h"

#include "engine/AudioEngineLock.h"
#include "engine/Paths.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/BitmapFiles.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawArchive.h"

namespace
{

constexpr int kIndexInput = 1;
constexpr int kSetInput = 2;
constexpr int kFormatInput = 3;
constexpr int kClearInput = 4;

} // namespace

CInstBitmapArrayBase::CInstBitmapArrayBase(int16_t typeId, CInstCustom* parent,
                                           platform::PointF position)
    : CInst(typeId, parent, position)
{
}

CInstBitmapArrayBase::~CInstBitmapArrayBase() = default;

void CInstBitmapArrayBase::Load(platform::Archive& archive, int)
{
    Entries loaded;
    const int32_t count = archive.Get<int32_t>();
    if (count > 0)
    {
        // Every entry takes at least its flag byte.
        archive.CheckCount(uint64_t(count));
        loaded.bitmaps.reserve(size_t(count));
        loaded.array.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            std::shared_ptr<platform::Bitmap> entry;
            if (archive.Get<uint8_t>() != 0)
                entry = ArchiveReadImage(archive);
            // The raw pointer is taken before the move empties the shared one. Both vectors must
            // stay equal in length and order, as SetEntry indexes them together.
            loaded.array.push_back(entry.get());
            loaded.bitmaps.push_back(std::move(entry));
        }
    }
    // Decoding is finished by now, so the mutex covers just the swap. The lock is declared after
    // loaded and so is released first; the old entries are freed after that.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    std::swap(m_entries, loaded);
}

void CInstBitmapArrayBase::Save(platform::Archive& archive)
{
    // Triggers of any thread change the entries under the audio mutex; they are encoded after it.
    std::vector<std::shared_ptr<platform::Bitmap>> entries;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // Copying the shared pointers keeps each bitmap alive during the encoding, even if a
        // trigger replaces or clears it meanwhile.
        entries = m_entries.bitmaps;
    }
    archive << int32_t(entries.size());
    for (const std::shared_ptr<platform::Bitmap>& entry : entries)
    {
        const std::string format = InputString(*this, kFormatInput, NewPassId());
        if (entry == nullptr || format == kNoBitmapFormat)
        {
            archive << uint8_t{0};
            continue;
        }
        archive << uint8_t{1};
        ArchiveWriteImage(archive, entry.get(), BitmapMimeType(format));
    }
}

CInst::BitmapArray* CInstBitmapArrayBase::R2L_GetBitmapArray(int32_t, int index)
{
    // A copy of Entries keeps its raw pointers valid, because its own shared pointers hold the
    // same bitmaps.
    return index == 0 ? &m_answers.Answer(GetSynth(), m_entries)->array : nullptr;
}

void CInstBitmapArrayBase::L2R_TriggerId(int32_t, int index)
{
    if (index == kClearInput)
    {
        // What leaves the array is freed after the pass, unless a reader still holds it.
        auto removed = std::make_shared<Entries>();
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            std::swap(m_entries, *removed);
        }
        FreeOutsidePass(GetSynth(), std::move(removed));
        // A clear ends here without firing the outputs.
        return;
    }
    if (index != kSetInput)
        return;
    const int32_t at = InputInt(*this, kIndexInput, NewPassId());
    std::unique_ptr<platform::Bitmap> made;
    // A negative index, or one past what an array is allowed to grow to, sets nothing.
    if (at >= 0 && at <= kMaxIndex && MakeEntry(made))
        SetEntry(at, std::move(made));
    // Reached also when the index was refused or MakeEntry returned false, so a set trigger is
    // passed on whether or not the array changed.
    TriggerOutputs();
}

void CInstBitmapArrayBase::SetEntry(int32_t at, std::unique_ptr<platform::Bitmap> made)
{
    // The entry replaced is freed after the pass, unless a reader still holds it.
    std::shared_ptr<platform::Bitmap> entry(std::move(made));
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // With two entries and at = 5, both vectors grow to six, and indexes 2 to 4 stay empty.
        if (size_t(at) >= m_entries.array.size())
        {
            m_entries.bitmaps.resize(size_t(at) + 1);
            m_entries.array.resize(size_t(at) + 1, nullptr);
        }
        // Must come before the swap: afterwards entry holds the replaced bitmap, and the array
        // would point at the wrong one.
        m_entries.array[size_t(at)] = entry.get();
        std::swap(m_entries.bitmaps[size_t(at)], entry);
    }
    FreeOutsidePass(GetSynth(), std::move(entry));
}

void CInstBitmapArrayBase::TriggerOutputs()
{
    for (CConnectorOut* output : m_outputs)
        output->L2R_TriggerId(NewPassId());
}

// Joins the two halves of a load. ReadPictures is static and works from the requested loads alone,
// so it touches no member while reading; TakePictures gets its results and changes this object.
CInstBitmapArrayFromFile::CInstBitmapArrayFromFile(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position)
    : CInstBitmapArrayBase(typeId, parent, position),
      m_fileLoads(&ReadPictures, [this](std::vector<PictureRead>& files) { TakePictures(files); })
{
}

void CInstBitmapArrayFromFile::L2R_TriggerId(int32_t passId, int index)
{
    const bool atOnce = SlowWorkRunsAtOnce(GetSynth());
    // A clear of another thread goes to the GUI thread as a set does, so that it comes after the
    // sets asked for before it.
    if ((index == kSetInput || index == kClearInput) && !atOnce && m_handOver.Defer(*this, index))
        return;
    // Dropped before the base class empties the array; otherwise a load requested earlier could
    // still fill an entry after the clear.
    if (index == kClearInput)
        m_fileLoads.Drop();
    if (index != kSetInput || atOnce)
    {
        // A set that may run at once is done whole in the base class, which calls MakeEntry and
        // fires the outputs before returning.
        CInstBitmapArrayBase::L2R_TriggerId(passId, index);
        return;
    }
    const int32_t at = InputInt(*this, kIndexInput, NewPassId());
    if (at < 0 || at > kMaxIndex)
    {
        // Nothing is loaded, but the outputs fire as they do in the base class for a refused
        // index.
        TriggerOutputs();
        return;
    }
    // Index and path are read now, so later changes at the inputs don't alter a waiting load. If
    // 3: a.png waits and 3: b.png and 5: c.png come in, the merge leaves 3: b.png and 5: c.png.
    m_fileLoads.RequestJoined({{at, InputString(*this, 0, NewPassId())}},
                              [](FileLoads& waiting, FileLoads& more)
                              {
                                  for (auto& [entry, path] : more)
                                      waiting[entry] = std::move(path);
                              });
}

std::vector<CInstBitmapArrayFromFile::PictureRead>
CInstBitmapArrayFromFile::ReadPictures(FileLoads& loads)
{
    std::vector<PictureRead> files;
    files.reserve(loads.size());
    for (const auto& [at, path] : loads)
    {
        const CSlowStep slow("bitmap array file");
        // A missing file gets a record too, so that TakePictures still fires the outputs for it.
        PictureRead& file = files.emplace_back();
        file.at = at;
        file.found = FileExists(path);
        if (file.found)
            file.picture = ReadBitmapFile(path);
    }
    return files;
}

void CInstBitmapArrayFromFile::TakePictures(std::vector<PictureRead>& files)
{
    for (PictureRead& file : files)
    {
        // The flag is needed beside the picture: a found file with a null picture empties the
        // entry, while a missing file leaves the old one in place. Files come in ascending index
        // order, and two of them fire the outputs twice.
        if (file.found)
            SetEntry(file.at, std::move(file.picture));
        TriggerOutputs();
    }
}

std::string CInstBitmapArrayFromFile::GetName()
{
    return ComponentText(20189, "Bitmap Array From Files");
}

std::string CInstBitmapArrayFromFile::GetHelpText()
{
    return ComponentText(20190, "Loads picture files into an array of bitmaps by index");
}

// Serves just the sets that run at once; the others go through ReadPictures, which applies the
// same test for a missing file.
bool CInstBitmapArrayFromFile::MakeEntry(std::unique_ptr<platform::Bitmap>& entry)
{
    const std::string path = InputString(*this, 0, NewPassId());
    if (!FileExists(path))
        return false;
    entry = ReadBitmapFile(path);
    return true;
}

CInstBitmapArrayFromBitmap::CInstBitmapArrayFromBitmap(int16_t typeId, CInstCustom* parent,
                                                       platform::PointF position)
    : CInstBitmapArrayBase(typeId, parent, position)
{
}

std::string CInstBitmapArrayFromBitmap::GetName()
{
    return ComponentText(20204, "Bitmap Array From Bitmaps");
}

std::string CInstBitmapArrayFromBitmap::GetHelpText()
{
    return ComponentText(20205, "Copies bitmaps into an array by index");
}

bool CInstBitmapArrayFromBitmap::MakeEntry(std::unique_ptr<platform::Bitmap>& entry)
{
    if (platform::Bitmap* bitmap = InputBitmap(*this, 0, NewPassId()))
        entry = PremultipliedCopy(*bitmap);
    // True even without a bitmap, so SetEntry receives null and clears what the index held.
    return true;
}

CInstBitmapArrayGetAt::CInstBitmapArrayGetAt(int16_t typeId, CInstCustom* parent,
                                             platform::PointF position)
    : CInstOwnedBitmap(typeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstBitmapArrayGetAt::GetName()
{
    return ComponentText(22215, "Bitmap Array Get At");
}

std::string CInstBitmapArrayGetAt::GetHelpText()
{
    return ComponentText(22216, "A copy of the bitmap at an index of an array");
}

void CInstBitmapArrayGetAt::UpdateOutputs()
{
    Recompute();
}

void CInstBitmapArrayGetAt::L2R_TriggerId(int32_t, int index)
{
    // New values at the array or index input alone change nothing; the copy is remade by this
    // trigger or by UpdateOutputs.
    if (index != 2)
        return;
    Recompute();
    TriggerAllOutputs(*this, NewPassId());
}

void CInstBitmapArrayGetAt::Recompute()
{
    // Emptied first, so that each early return below leaves no bitmap rather than the previous
    // one.
    m_bitmap.reset();
    CConnectorIn* arrayInput = GetInput(0);
    const BitmapArray* array =
        arrayInput != nullptr ? arrayInput->R2L_GetBitmapArray(NewPassId()) : nullptr;
    const int32_t at = InputInt(*this, 1, NewPassId());
    if (array == nullptr || at < 0 || size_t(at) >= array->size())
        return;
    // Cloned because the array owns the entry and may replace it; the copy stays usable after that
    // and keeps the pixel format.
    if (const platform::Bitmap* entry = (*array)[size_t(at)])
        m_bitmap = entry->Clone(entry->GetPixelFormat());
}
