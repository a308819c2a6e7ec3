#pragma once
// Audio frames of a shared medium, in chunks of 65,536 frames of interleaved floats, so that
// appending never moves what is there and a frame is found by a division.

#include "media/sequencer/SharedMedia.h"

#include <memory>

namespace AudioFile
{
class CAbstractAudioFileReader;
}

class CSeqSharedWave : public CSeqSharedMedia
{
public:
    static constexpr uint32_t kChunkFrames = 65536;
    // The most channels a stored or imported wave may name.
    static constexpr uint32_t kMaxStoredChannels = 64;
    // The most chunks a wave holds: its frame count stays within 32 bits.
    static constexpr size_t kMaxChunks = (size_t(1) << 32) / kChunkFrames - 1;

    explicit CSeqSharedWave(CSeqSharedMediaPool* pool);
    ~CSeqSharedWave() override;

    int32_t GetKind() const override { return 0; }
    // WAV, else MP3. The frames stay when no reader opens, its rate or channel count is 0 or
    // it has more than kMaxStoredChannels channels; a file with more frames than the wave can
    // count, or one whose memory cannot be had, leaves the wave empty. Refusals are logged.
    bool ImportFile(const std::string& path) override;
    // Asks for the channels and the sample format; the frames from start for length beats.
    bool ExportFile(const std::string& path, double start, double length) override;
    ClipLength GetNaturalLength() const override { return {0, double(m_frames)}; }

    // Appends frames frames, taking the first min(channels, stride) floats of each source
    // frame of stride floats.
    void AppendFrames(const float* source, uint32_t frames, uint32_t stride);
    // Makes the chunks that hold frames frames in all, so that appending up to there
    // allocates nothing.
    void ReserveFrames(uint32_t frames);
    // Appends what the chunks made so far hold, at most frames frames; answers how many. Never
    // allocates: the render thread records through it.
    uint32_t AppendReservedFrames(const float* source, uint32_t frames, uint32_t stride);
    // Frames the chunks made so far hold.
    uint32_t GetReservedFrames() const { return uint32_t(m_chunks.size()) * kChunkFrames; }
    void Clear();
    // The first float of a frame (channels floats follow); the frame must be held.
    const float* GetFrame(uint32_t frame) const
    {
        return m_chunks[frame / kChunkFrames].get() + size_t(frame % kChunkFrames) * m_channels;
    }
    size_t GetChunkCount() const { return m_chunks.size(); }

    struct FreeChunk
    {
        void operator()(float* chunk) const;
    };
    using Chunk = std::unique_ptr<float, FreeChunk>;
    // channels x 65,536 floats, aligned to 16 bytes and zeroed: made where waiting is
    // allowed, then added.
    static Chunk MakeChunk(uint32_t channels);
    void AddChunk(Chunk chunk) { m_chunks.push_back(std::move(chunk)); }

    uint32_t m_frames = 0;
    uint32_t m_channels = 0;
    uint32_t m_sampleRate = 0;

protected:
    void SaveContent(platform::Archive& archive) override;
    void LoadContent(platform::Archive& archive, int version) override;

private:
    // Appends the reader's frames chunk by chunk.
    void ReadChunks(AudioFile::CAbstractAudioFileReader& reader);

    std::vector<Chunk> m_chunks;
};
