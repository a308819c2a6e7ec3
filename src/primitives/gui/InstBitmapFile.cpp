/*
 * Holds one item of an image pool and swaps it whenever a picture is loaded, pasted, handed in,
 * set by the property control or cleared. Each swap releases the old item first, then adds the new
 * one and fires the outputs. A file normally takes two steps: ReadAndCompare works outside the
 * pass on a PictureLoad alone, then TakeLoadedItem puts its result in the pool. Across detaching
 * and attaching, the item is exchanged for its pool index and back.
 */
#include "primitives/gui/InstBitmapFile.h"

#include "engine/ImagePool.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/ui/Clipboard.h"
#include "primitives/gui/BitmapControl.h"
#include "primitives/gui/BitmapFiles.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawArchive.h"

namespace
{

// A pool item showing a premultiplied copy of the picture and keeping the picture itself as
// the copy that is stored.
std::unique_ptr<CImagePoolItem> MakeItem(std::unique_ptr<platform::Bitmap> picture)
{
    // The display copy is made first, because the next line moves the picture away.
    auto item = std::make_unique<CImagePoolItem>(PremultipliedCopy(*picture));
    item->m_stored = std::move(picture);
    return item;
}

// Outside every pass: the picture of the file, null when there is none.
std::unique_ptr<CImagePoolItem> ReadPictureFile(const std::string& path)
{
    const CSlowStep slow("bitmap file");
    if (!FileExists(path))
        return nullptr;
    auto item = std::make_unique<CImagePoolItem>(path);
    // A file that exists but gives no picture counts as no file, so callers test only for a null
    // item.
    if (!item->m_display)
        return nullptr;
    return item;
}

} // namespace

// Static, and touches nothing but the load it is given, so it needs neither the component nor a
// lock.
CInstBitmapFile::PictureLoad CInstBitmapFile::ReadAndCompare(PictureLoad& load)
{
    // A load sent back by TakeLoadedItem still carries its item: the file is not read twice, only
    // the comparison is repeated.
    if (!load.item)
        load.item = ReadPictureFile(load.path);
    if (load.item)
    {
        const CSlowStep slow("picture comparison");
        // A position in the load's own list of pictures, not in the live pool; below 0 when none
        // is equal.
        load.equal = IndexOfPicture(load.pooled, load.item->m_display.get());
    }
    // The load is a reference and its item has a single owner, so it must be moved out; a copy
    // would not compile.
    return std::move(load);
}

CInstBitmapFile::CInstBitmapFile(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstProperty(typeId, parent, position),
      m_fileLoad(&ReadAndCompare, [this](PictureLoad& load) { TakeLoadedItem(load); })
{
    AddToModuleAttachList();
}

CInstBitmapFile::~CInstBitmapFile()
{
    ReleaseItem();
    RemoveFromModuleAttachList();
}

std::string CInstBitmapFile::GetName()
{
    return ComponentText(20530, "Bitmap");
}

std::string CInstBitmapFile::GetHelpText()
{
    return ComponentText(20531, "A picture loaded from a file or pasted from the clipboard");
}

// The pool follows the engine the component has at the moment of the call. An item has to go back
// to the pool it came from, so it must be released before the engine changes.
CImagePool& CInstBitmapFile::Pool()
{
    CSynth* engine = GetSynth();
    return engine != nullptr ? engine->m_imagePool : GetProcessImagePool();
}

void CInstBitmapFile::ReleaseItem()
{
    if (m_item != nullptr)
    {
        // The last holder's picture is freed after the pass.
        std::unique_ptr<CImagePoolItem> removed;
        Pool().Release(m_item, &removed);
        FreeOutsidePass(GetSynth(), std::move(removed));
    }
    // Cleared in every case, so a second call does nothing.
    m_item = nullptr;
}

void CInstBitmapFile::RememberIndex()
{
    // With the item already gone the index stays as it is. When Detach and OnDetach both run, the
    // second call therefore does not overwrite what the first one remembered.
    if (GetSynth() == nullptr || m_item == nullptr)
        return;
    // The index has to be asked for while the item is still held.
    m_rememberedIndex = Pool().IndexOf(m_item);
    ReleaseItem();
}

void CInstBitmapFile::TakeRememberedItem()
{
    if (GetSynth() == nullptr || m_rememberedIndex < 0)
        return;
    ReleaseItem();
    m_item = Pool().GetAt(m_rememberedIndex);
    // Used up: another call returns at the top and does not take the item twice.
    m_rememberedIndex = -1;
}

void CInstBitmapFile::TriggerOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

void CInstBitmapFile::Load(platform::Archive& archive, int version)
{
    // Three layouts are read. Before version 79 the picture follows at once; from 79 a byte tells
    // an index from a picture; from 160 the property part comes ahead of that byte.
    if (version >= kFirstPropertyVersion)
        CInstProperty::Load(archive, version);
    ReleaseItem();
    m_rememberedIndex = -1;
    // The version is tested first so that the byte is read only where the format has one. In
    // version 100, a byte of 1 followed by index 3 takes the pool's picture 3, and a byte of 0
    // goes on to the stored picture.
    if (version >= kFirstPoolIndexVersion && archive.Get<uint8_t>() != 0)
    {
        const int32_t index = archive.Get<int32_t>();
        // Save writes -1 for no picture, which leaves the component empty.
        if (index >= 0)
            m_item = Pool().GetAt(index);
        return;
    }
    if (std::unique_ptr<platform::Bitmap> picture = ArchiveReadImage(archive))
        m_item = Pool().Add(MakeItem(std::move(picture)));
}

void CInstBitmapFile::Save(platform::Archive& archive)
{
    CInstProperty::Save(archive);
    if (GetSynth() != nullptr && platform::GetProcessState().imagesByReference.load())
    {
        // After RememberIndex the item is null and only this index still names the picture, so it
        // goes first; the item is looked up when nothing is remembered.
        int32_t index = m_rememberedIndex;
        if (index < 0)
            index = m_item != nullptr ? Pool().IndexOf(m_item) : -1;
        archive << uint8_t{1} << index;
        return;
    }
    archive << uint8_t{0};
    // The stored picture is written, not the premultiplied copy made for display.
    ArchiveWriteImage(archive, m_item != nullptr ? m_item->m_stored.get() : nullptr, "image/png");
}

void CInstBitmapFile::Detach()
{
    // Runs ahead of the base class because it needs the engine, whose pool gives the index. Attach
    // goes the other way round: base class first, then the item.
    RememberIndex();
    RemoveFromModuleAttachList();
    CInstProperty::Detach();
}

void CInstBitmapFile::Attach()
{
    CInstProperty::Attach();
    TakeRememberedItem();
    AddToModuleAttachList();
}

void CInstBitmapFile::OnDetach()
{
    RememberIndex();
    CInstProperty::OnDetach();
}

void CInstBitmapFile::OnAttach()
{
    CInstProperty::OnAttach();
    TakeRememberedItem();
}

void CInstBitmapFile::CreatePropertyControl()
{
    // The control is built once; a property item that has its module already keeps it.
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    // Has to come before the module is loaded from that resource.
    RegisterBitmapControlResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(kControlResource);
    m_propertyItem->SetModule(module);
}

void CInstBitmapFile::OnPropertyValue(int32_t passId, int)
{
    if (m_propertyItem == nullptr)
        return;
    // The control's picture is copied before the item goes: the control may be showing it.
    std::unique_ptr<platform::Bitmap> copy;
    if (platform::Bitmap* shown = m_propertyItem->R2L_GetBitmap(passId, 0))
        copy = shown->Clone(shown->GetPixelFormat());
    ReleaseItem();
    if (copy)
        m_item = Pool().AddBitmap(copy);
    // Fires without a picture too, since a control that shows none clears this one. The control is
    // not updated, as the change came from it.
    TriggerOutputs();
}

platform::Bitmap* CInstBitmapFile::R2L_GetBitmap(int32_t, int index)
{
    if (index != 0)
        return nullptr;
    CSynth* engine = GetSynth();
    // A paint skips the lock and goes straight to the answer kept for its thread.
    if (!IsPaintingFor(engine))
    {
        CRequestLock lock(engine);
        if (engine == nullptr || platform::IsAudioThread())
            return m_item != nullptr ? m_item->m_display.get() : nullptr;
    }
    // Shares ownership of the displayed picture and copies no pixels. If the component drops its
    // item meanwhile, the reader's picture lives on.
    return m_pictures
        .Copy(engine, [this](std::shared_ptr<platform::Bitmap>& mine)
              { mine = m_item != nullptr ? m_item->m_display : nullptr; })
        ->get();
}

int32_t CInstBitmapFile::R2L_GetInt(int32_t, int index)
{
    if (index != 1 && index != 2)
        return 0;
    return (index == 1 ? m_paintedWidth : m_paintedHeight)
        .Read(GetSynth(),
              [this, index]
              {
                  if (m_item == nullptr)
                      return int32_t(0);
                  return index == 1 ? m_item->m_width : m_item->m_height;
              });
}

const platform::Bitmap* CInstBitmapFile::LoadPictureFile(const std::string& path)
{
    ReleaseItem();
    m_item = Pool().AddFile(path);
    // The old picture is already released by now: a file that cannot be read leaves the component
    // empty, and the outputs do not fire.
    if (m_item == nullptr)
        return nullptr;
    TriggerOutputs();
    return m_item->m_display.get();
}

const platform::Bitmap* CInstBitmapFile::TakePicture(const platform::Bitmap& picture)
{
    ReleaseItem();
    m_item = Pool().Add(MakeItem(picture.Clone(picture.GetPixelFormat())));
    TriggerOutputs();
    return m_item->m_display.get();
}

void CInstBitmapFile::L2R_TriggerId(int32_t passId, int index)
{
    // A file's load, the clipboard's paste and a clear run on the GUI thread: a clear comes
    // after the loads asked for before it, and the pool is never changed on the audio thread.
    if ((index == 1 || index == 2 || index == 3) && m_handOver.Defer(*this, index))
        return;
    switch (index)
    {
    case 1:
        if (SlowWorkRunsAtOnce(GetSynth()))
            LoadPictureFile(InputString(*this, 0, passId));
        else
        {
            // The picture goes out, and the property control follows, when it is read and
            // compared with the pool's pictures.
            m_fileLoad.Request({InputString(*this, 0, passId), nullptr, Pool().Pictures()});
            return;
        }
        break;
    case 2:
        // With no engine or no bitmap on the clipboard, the present picture and any waiting file
        // load stay.
        if (GetSynth() != nullptr && platform::ClipboardHasBitmap())
        {
            if (std::unique_ptr<platform::Bitmap> picture = platform::GetClipboardBitmap())
            {
                // A file asked for before the paste puts nothing in place after it.
                m_fileLoad.Drop();
                ReleaseItem();
                m_item = Pool().Add(MakeItem(std::move(picture)));
                TriggerOutputs();
            }
        }
        break;
    case 3:
        // Without this, a file asked for before the clear would put its picture back afterwards.
        m_fileLoad.Drop();
        ReleaseItem();
        TriggerOutputs();
        break;
    default:
        break;
    }
    UpdatePropertyItem();
}

void CInstBitmapFile::UpdatePropertyItem()
{
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 0);
}

void CInstBitmapFile::TakeLoadedItem(PictureLoad& load)
{
    CImagePool& pool = Pool();
    if (load.item && pool.HasOtherOfSize(load.pooled, load.item->m_width, load.item->m_height))
    {
        // A picture of its size was pooled since: the comparison runs again, unless a newer
        // load waits, which replaces this one.
        load.pooled = pool.Pictures();
        // The old position belonged to the list just replaced.
        load.equal = -1;
        m_fileLoad.RequestUnlessWaiting(std::move(load));
        return;
    }
    ReleaseItem();
    if (load.item)
    {
        // The position picks from the list the comparison ran on: 2 passes that list's third
        // picture, and -1 passes null, meaning that no equal one was found.
        m_item = pool.AddCompared(load.item, load.equal >= 0 ? load.pooled[size_t(load.equal)].get()
                                                             : nullptr);
        TriggerOutputs();
    }
    // Runs after a failed load as well, so the control does not go on showing the released
    // picture.
    UpdatePropertyItem();
}
