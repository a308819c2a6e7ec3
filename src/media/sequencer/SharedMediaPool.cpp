/*
 * Makes media by kind and keeps the ordered list whose positions serve as their stored indices.
 * The list holds raw pointers, and ownership moves: a new medium belongs to the caller, a loaded
 * one to the pool until a clip takes it. Save and Load mirror each other, with the kind number
 * telling Load which class to make.
 */
#include "media/sequencer/SharedMediaPool.h"

#include "media/sequencer/SharedFloat.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/Archive.h"

#include <algorithm>

CSeqSharedMediaPool::~CSeqSharedMediaPool()
{
    DeleteListed();
}

void CSeqSharedMediaPool::DeleteListed()
{
    // Each medium leaves the list as it goes.
    const std::vector<CSeqSharedMedia*> listed = m_media;
    // The loop needs the copy because each destructor calls Leave, which erases from m_media and
    // would invalidate the iterators of a loop over it.
    for (CSeqSharedMedia* media : listed)
        delete media;
}

std::unique_ptr<CSeqSharedMedia> CSeqSharedMediaPool::CreateMedia(int32_t kind)
{
    switch (kind)
    {
    case kSeqMediaWave:
        return std::make_unique<CSeqSharedWave>(this);
    case kSeqMediaMidi:
        return std::make_unique<CSeqSharedMidi>(this);
    case kSeqMediaFloat:
        return std::make_unique<CSeqSharedFloat>(this);
    default:
        return nullptr;
    }
}

CSeqSharedMedia* CSeqSharedMediaPool::GetMedia(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_media.size())
        return nullptr;
    return m_media[size_t(index)];
}

int32_t CSeqSharedMediaPool::IndexOf(const CSeqSharedMedia* media) const
{
    const auto found = std::find(m_media.begin(), m_media.end(), media);
    return media == nullptr || found == m_media.end() ? -1 : int32_t(found - m_media.begin());
}

void CSeqSharedMediaPool::Enter(CSeqSharedMedia* media)
{
    if (std::find(m_media.begin(), m_media.end(), media) == m_media.end())
        m_media.push_back(media);
}

void CSeqSharedMediaPool::Leave(CSeqSharedMedia* media)
{
    // Erasing moves the later media down by one, so an index holds only while the list stays
    // unchanged.
    std::erase(m_media, media);
}

void CSeqSharedMediaPool::Save(platform::Archive& archive)
{
    archive << uint32_t(m_media.size());
    for (CSeqSharedMedia* media : m_media)
    {
        // The kind goes first because Load must construct the right class before that class can
        // read the rest.
        archive << media->GetKind();
        media->Save(archive);
    }
}

void CSeqSharedMediaPool::Load(platform::Archive& archive, int version)
{
    // Media of the schematic before have gone with their clips; any left unclaimed go now.
    DeleteListed();
    const uint32_t count = archive.Get<uint32_t>();
    // Each medium takes at least its kind, an empty name and its flag.
    archive.CheckCount(count, 6);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<CSeqSharedMedia> media = CreateMedia(archive.Get<int32_t>());
        if (!media)
            platform::ThrowFileCorrupted();
        // The medium is still held by the unique_ptr here, so an exception while it loads deletes
        // it before it was ever listed. Media read earlier stay in the list until the next Load or
        // the pool's end deletes them.
        media->Load(archive, version);
        Enter(media.release());
    }
}
