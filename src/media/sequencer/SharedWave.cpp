/*
 * Keeps interleaved float frames in chunks of fixed size and fills them from a stream, an audio
 * file or appended blocks. m_frames counts the frames in use, while the chunks may have room for
 * more; that spare room is what AppendReservedFrames can fill without allocating. m_channels sets
 * both the size of a chunk and the distance between frames, so it must be set before chunks are
 * made and stay the same while they exist. Export copies the chosen channels into one block and
 * hands it to the wave writer.
 */
#include "media/sequencer/SharedWave.h"

#include "media/files/OpenAudioFile.h"
#include "media/files/WaveFileWriter.h"
#include "media/sequencer/DlgSeqExportWave.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{

// Room for the chunk pointers of 64 chunks is kept from the start.
constexpr size_t kReservedChunks = 64;

} // namespace

// Chunks come from std::aligned_alloc, so they must go back through std::free; the default delete
// would not match.
void CSeqSharedWave::FreeChunk::operator()(float* chunk) const
{
    std::free(chunk);
}

CSeqSharedWave::CSeqSharedWave(CSeqSharedMediaPool* pool) : CSeqSharedMedia(pool)
{
    // Up to 64 chunks, or 4,194,304 frames, can be added before the pointer vector itself has to
    // reallocate.
    m_chunks.reserve(kReservedChunks);
}

CSeqSharedWave::~CSeqSharedWave() = default;

CSeqSharedWave::Chunk CSeqSharedWave::MakeChunk(uint32_t channels)
{
    // std::aligned_alloc expects a size that is a multiple of the alignment. Each channel adds
    // 262,144 bytes, so any channel count meets this; two channels take 524,288.
    const size_t bytes = size_t(channels) * kChunkFrames * sizeof(float);
    void* memory = std::aligned_alloc(16, bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    return Chunk(static_cast<float*>(memory));
}

void CSeqSharedWave::Clear()
{
    m_chunks.clear();
    m_chunks.reserve(kReservedChunks);
    m_frames = 0;
    m_channels = 0;
    m_sampleRate = 0;
}

void CSeqSharedWave::AppendFrames(const float* source, uint32_t frames, uint32_t stride)
{
    ReserveFrames(m_frames + frames);
    AppendReservedFrames(source, frames, stride);
}

void CSeqSharedWave::ReserveFrames(uint32_t frames)
{
    // Without channels a chunk would have no bytes and yet count as room for 65,536 frames.
    if (m_channels == 0)
        return;
    // Room grows by whole chunks: 65,537 frames need two.
    while (GetReservedFrames() < frames)
        m_chunks.push_back(MakeChunk(m_channels));
}

uint32_t CSeqSharedWave::AppendReservedFrames(const float* source, uint32_t frames, uint32_t stride)
{
    if (m_channels == 0)
        return 0;
    // A source with fewer channels leaves the rest of each frame as the chunk had it, which is
    // zero after MakeChunk: mono into stereo fills only the first channel. Extra source channels
    // are skipped.
    const uint32_t copied = std::min(m_channels, stride);
    // With room for 30 frames, a request for 100 copies 30 and returns 30, so the caller can tell
    // that 70 were not taken.
    const uint32_t count = std::min(frames, GetReservedFrames() - m_frames);
    // m_frames advances with each copy, so GetFrame finds the next free place and moves on to the
    // next chunk by itself.
    for (uint32_t i = 0; i < count; ++i, ++m_frames)
        std::memcpy(const_cast<float*>(GetFrame(m_frames)), source + size_t(i) * stride,
                    copied * sizeof(float));
    return count;
}

void CSeqSharedWave::SaveContent(platform::Archive& archive)
{
    archive << m_frames << m_channels << m_sampleRate;
    // Only used frames are stored, not reserved room: 70,000 frames in three chunks write 65,536,
    // then 4,464, and nothing from the third.
    uint32_t left = m_frames;
    for (const Chunk& chunk : m_chunks)
    {
        if (left == 0)
            break;
        const uint32_t frames = std::min(left, kChunkFrames);
        archive.Write(chunk.get(), size_t(frames) * m_channels * sizeof(float));
        left -= frames;
    }
}

void CSeqSharedWave::LoadContent(platform::Archive& archive, int)
{
    Clear();
    // The stored count stays in a local while m_frames grows with each chunk read, so after a
    // failed read m_frames counts only frames that are really there.
    uint32_t frames = 0;
    archive >> frames >> m_channels >> m_sampleRate;
    // Every chunk holds 65,536 frames of all channels, so a stream of a few frames could
    // otherwise ask for any amount of memory through its channel count.
    if ((frames != 0 && m_channels == 0) || m_channels > kMaxStoredChannels)
        platform::ThrowFileCorrupted();
    // The product is taken in 64 bits, since a 32-bit frame count times up to 64 channels can
    // exceed 32 bits.
    archive.CheckCount(uint64_t(frames) * m_channels, sizeof(float));
    while (m_frames < frames)
    {
        const uint32_t count = std::min(frames - m_frames, kChunkFrames);
        m_chunks.push_back(MakeChunk(m_channels));
        archive.Read(m_chunks.back().get(), size_t(count) * m_channels * sizeof(float));
        m_frames += count;
    }
}

bool CSeqSharedWave::ImportFile(const std::string& path)
{
    try
    {
        std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader =
            AudioFile::OpenAudioFile(path);
        if (!reader)
            return false;
        const int32_t channels = reader->GetChannels();
        const int32_t rate = reader->GetSampleRate();
        if (channels <= 0 || rate <= 0)
            return false;
        // Every chunk holds 65,536 frames of all channels: a header naming more channels than
        // a stored wave may hold is refused before anything is allocated.
        if (uint32_t(channels) > kMaxStoredChannels)
        {
            platform::LogF("Sequencer: %s has %d channels, more than the %u a wave may hold",
                           path.c_str(), channels, kMaxStoredChannels);
            return false;
        }
        // The old frames are dropped only once the reader has opened and its header has passed the
        // checks above.
        Clear();
        m_channels = uint32_t(channels);
        m_sampleRate = uint32_t(rate);
        ReadChunks(*reader);
    }
    catch (const std::exception&)
    {
        platform::LogCurrentException(("Sequencer: import of " + path).c_str());
        Clear();
        return false;
    }
    // A file with a valid header but no whole frame counts as a failed import.
    return m_frames != 0;
}

void CSeqSharedWave::ReadChunks(AudioFile::CAbstractAudioFileReader& reader)
{
    // The reader counts single floats, not frames, so the request is for a whole chunk across its
    // channels.
    const uint32_t asked = m_channels * kChunkFrames;
    for (;;)
    {
        // A chunk is made only once the file has given its first frame: a header alone
        // allocates nothing.
        float first[kMaxStoredChannels];
        uint32_t samples = reader.Read(first, m_channels);
        if (samples == 0)
            return;
        // 65,535 chunks hold 4,294,901,760 frames, which still fits m_frames. The test follows the
        // read, so a file that ends exactly at this limit is still accepted.
        if (m_chunks.size() >= kMaxChunks)
            throw std::length_error("more frames than a wave may hold");
        Chunk chunk = MakeChunk(m_channels);
        std::memcpy(chunk.get(), first, samples * sizeof(float));
        // The first frame is already in the chunk, so the rest is read in behind it. A first frame
        // cut short means the file has ended, and nothing more is asked for.
        if (samples == m_channels)
            samples += reader.Read(chunk.get() + samples, asked - samples);
        m_chunks.push_back(std::move(chunk));
        // The division drops an incomplete last frame: 7 stereo samples count as 3 frames.
        m_frames += samples / m_channels;
        if (samples < asked)
            return;
    }
}

bool CSeqSharedWave::ExportFile(const std::string& path, double start, double length)
{
    CSequencer* sequencer = GetSequencer();
    if (sequencer == nullptr)
        return false;
    CDlgSeqExportWave dialog{int32_t(m_channels)};
    if (!dialog.DoModal())
        return false;
    const std::vector<int32_t> channels = dialog.GetChannels();
    if (channels.empty())
        return false;
    const double samplesPerBeat = sequencer->GetSamplesPerBeat();
    const int64_t first = int64_t(samplesPerBeat * start);
    // A start equal to m_frames passes, and the count below then comes out as 0. The test also
    // keeps the upper bound of the clamp from going below its lower bound, which std::clamp does
    // not allow.
    if (first < 0 || uint64_t(first) > m_frames)
        return false;
    // At 24,000 samples a beat, start 2 and length 4 in a wave of 100,000 frames give a first
    // frame of 48,000 and a request for 96,000, cut to the 52,000 that remain.
    const uint32_t frames =
        uint32_t(std::clamp<int64_t>(int64_t(samplesPerBeat * length), 0, m_frames - first));
    if (frames == 0)
        return false;
    std::vector<float> samples(size_t(frames) * channels.size());
    for (uint32_t k = 0; k < frames; ++k)
    {
        // Each frame is looked up on its own because the range may cross from one chunk into the
        // next.
        const float* frame = GetFrame(uint32_t(first) + k);
        for (size_t c = 0; c < channels.size(); ++c)
            samples[size_t(k) * channels.size() + c] = frame[channels[c]];
    }
    CWaveFileWriter writer;
    // The && keeps Write from running when Open has failed; Close runs either way.
    const bool written =
        writer.Open(path, dialog.GetFormat(), int32_t(m_sampleRate), int32_t(channels.size())) &&
        writer.Write(samples.data(), uint32_t(samples.size()));
    writer.Close();
    return written;
}
