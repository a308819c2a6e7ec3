#pragma once
// The sequencer's pool of shared media: it makes media of the three kinds and keeps the
// indexed list of the media clips own. Clips store a medium as its index in that list, so the
// pool is saved before the tracks and loaded back in the same order.

#include <cstdint>
#include <memory>
#include <vector>

class CSeqSharedMedia;
class CSequencer;

namespace platform
{
class Archive;
}

// The kinds shared by tracks, clips and media.
enum SeqMediaKind : int32_t
{
    kSeqMediaWave = 0,
    kSeqMediaMidi = 1,
    kSeqMediaFloat = 2,
};

class CSeqSharedMediaPool
{
public:
    explicit CSeqSharedMediaPool(CSequencer* sequencer) : m_sequencer(sequencer) {}
    CSeqSharedMediaPool(const CSeqSharedMediaPool&) = delete;
    CSeqSharedMediaPool& operator=(const CSeqSharedMediaPool&) = delete;
    // Deletes every medium still listed.
    ~CSeqSharedMediaPool();

    // A new medium owned by the caller until a clip takes it; null for an unknown kind.
    std::unique_ptr<CSeqSharedMedia> CreateMedia(int32_t kind);
    // Null for an index outside the list.
    CSeqSharedMedia* GetMedia(int32_t index) const;
    // -1 for null or a medium not listed.
    int32_t IndexOf(const CSeqSharedMedia* media) const;
    size_t GetMediaCount() const { return m_media.size(); }

    // The listed media in order: the count, then each medium's kind and stored form.
    void Save(platform::Archive& archive);
    // Deletes the listed media and reads them back; they stay listed (owned by the pool) until
    // the clips that load take them. "File corrupted!" for a count beyond the stream or an
    // unknown kind.
    void Load(platform::Archive& archive, int version);

    // Called by the media as they gain their first owner and lose their last one.
    void Enter(CSeqSharedMedia* media);
    void Leave(CSeqSharedMedia* media);

    CSequencer* GetSequencer() const { return m_sequencer; }

private:
    void DeleteListed();

    CSequencer* m_sequencer;
    std::vector<CSeqSharedMedia*> m_media;
};
