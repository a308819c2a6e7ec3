#pragma once
// The content that clips play: recorded or imported audio frames, MIDI events or automation
// points. Media are made by the sequencer's pool, shared by the clips that show them (the
// owners) and listed in the pool while they have an owner. No lock inside: clips read media on
// the render thread under the sequencer's lock; imports, exports and saving run on the GUI
// thread.

#include "media/sequencer/ClipLength.h"

#include <cstdint>
#include <string>
#include <vector>

class CSeqClip;
class CSeqSharedMediaPool;
class CSequencer;

namespace platform
{
class Archive;
}

class CSeqSharedMedia
{
public:
    explicit CSeqSharedMedia(CSeqSharedMediaPool* pool) : m_pool(pool) {}
    CSeqSharedMedia(const CSeqSharedMedia&) = delete;
    CSeqSharedMedia& operator=(const CSeqSharedMedia&) = delete;
    // Leaves the pool's list.
    virtual ~CSeqSharedMedia();

    virtual int32_t GetKind() const = 0;
    // The name and the flag, then the content.
    virtual void Save(platform::Archive& archive);
    virtual void Load(platform::Archive& archive, int version);
    // True when the content was replaced from the file.
    virtual bool ImportFile(const std::string& path) = 0;
    // True when the file was written; start and length in beats.
    virtual bool ExportFile(const std::string& path, double start, double length) = 0;
    virtual ClipLength GetNaturalLength() const = 0;

    void AddOwner(CSeqClip* clip);
    // With the last owner gone the medium leaves the pool's list; that clip then deletes it.
    void RemoveOwner(CSeqClip* clip);
    const std::vector<CSeqClip*>& GetOwners() const { return m_owners; }
    CSequencer* GetSequencer() const;
    CSeqSharedMediaPool* GetPool() const { return m_pool; }

    std::string m_name;
    // Stored with the medium; nothing depends on it.
    bool m_flag = true;

protected:
    virtual void SaveContent(platform::Archive& archive) = 0;
    virtual void LoadContent(platform::Archive& archive, int version) = 0;

private:
    CSeqSharedMediaPool* m_pool;
    std::vector<CSeqClip*> m_owners;
};
