/*
 * Keeps a medium's owner list and the pool's list in step: gaining an owner lists the medium,
 * losing the last one or being deleted takes it off. A medium made without a pool only tracks its
 * owners.
 */
#include "media/sequencer/SharedMedia.h"

#include "media/sequencer/SharedMediaPool.h"
#include "platform/Archive.h"

#include <algorithm>

CSeqSharedMedia::~CSeqSharedMedia()
{
    if (m_pool != nullptr)
        m_pool->Leave(this);
}

void CSeqSharedMedia::Save(platform::Archive& archive)
{
    archive << m_name << m_flag;
    SaveContent(archive);
}

void CSeqSharedMedia::Load(platform::Archive& archive, int version)
{
    archive >> m_name >> m_flag;
    LoadContent(archive, version);
}

void CSeqSharedMedia::AddOwner(CSeqClip* clip)
{
    if (std::find(m_owners.begin(), m_owners.end(), clip) == m_owners.end())
        m_owners.push_back(clip);
    // This runs for later owners too. Enter ignores a medium already listed, so one that the pool
    // loaded keeps its index.
    if (m_pool != nullptr)
        m_pool->Enter(this);
}

void CSeqSharedMedia::RemoveOwner(CSeqClip* clip)
{
    std::erase(m_owners, clip);
    if (m_owners.empty() && m_pool != nullptr)
        m_pool->Leave(this);
}

CSequencer* CSeqSharedMedia::GetSequencer() const
{
    return m_pool != nullptr ? m_pool->GetSequencer() : nullptr;
}
