/*
 * Copies a table of equal waves once per level, filters each copy and publishes a view per wave
 * and level. Update calls Build, which either makes the levels at once or hands a Table to
 * m_levelWork, whose callback puts them in place later. Both ways use MakeLevels, then PutInPlace,
 * the trigger and ReleasePrevious in that order, so that old views and their buffer outlive the
 * announcement. The source is watched by the component itself, and also by a TableWaves until its
 * samples are copied.
 */
#include "streams/memory/InstMemToMipmap.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/Numbers.h"
#include "primitives/system/ComplexFFT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

// The filters' sample rate and the 2 pi they use, as the stored schematics expect them.
constexpr double kMipmapRate = 44100;
constexpr double kMipmapTwoPi = 6.28318;
// More levels than any table can hold: a count above it is a failed allocation.
constexpr float kMipmapLevelLimit = 1 << 20;

// Runs the values through order stages of two one-pole low-pass filters each; the state runs
// on over the whole level.
void LowPassLevel(float* values, size_t count, int32_t order, double a)
{
    // There is room for five stages, the most ReadInputs lets through; order 0 leaves the values
    // as they are.
    double u[5] = {}, v[5] = {};
    for (size_t i = 0; i < count; ++i)
    {
        double x = values[i];
        for (int32_t j = 0; j < order; ++j)
        {
            // Each filter moves its state by the fraction a towards its input: from rest, with a
            // 0.25 and input 1, u becomes 0.25 and v 0.0625.
            u[j] += a * (x - u[j]);
            v[j] += a * (u[j] - v[j]);
            x = v[j];
        }
        values[i] = float(x);
    }
}

} // namespace

CInstMemToMipmap::CInstMemToMipmap(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_levelWork(&MakeLevels,
                                                    [this](std::unique_ptr<Levels>& levels)
                                                    {
                                                        // The same sequence as in Update, for levels that
                                                        // were made outside the pass.
                                                        PutInPlace(*levels);
                                                        TriggerOutput(*this, 0, NewPassId());
                                                        ReleasePrevious();
                                                    })
{
    RegisterForUpdateAfterLoad();
}

CInstMemToMipmap::~CInstMemToMipmap()
{
    LeaveSource();
    ReleaseAll();
}

void CInstMemToMipmap::LeaveSource()
{
    if (m_source != nullptr)
        m_source->UnregisterDependant(this);
    m_source = nullptr;
}

void CInstMemToMipmap::ReleasePrevious()
{
    // The views go before the buffer they point into.
    m_views.ReleasePrevious();
    if (m_previousBuffer != nullptr)
        ReleaseWave(nullptr, std::move(m_previousBuffer));
}

void CInstMemToMipmap::ReleaseAll()
{
    ReleasePrevious();
    m_views.ReleaseAll();
    if (m_buffer != nullptr)
        ReleaseWave(nullptr, std::move(m_buffer));
}

int32_t CInstMemToMipmap::LevelCount(int32_t n, float levelsPerOctave)
{
    // The rate cancels out: r comes to n / 2, and the result is its base 2 logarithm times the
    // levels per octave, cut to a whole number. For n 2000 and 2 levels per octave that is 9.97 *
    // 2, so 19 levels.
    float q = float(kMipmapRate) / float(n);
    float r = float(kMipmapRate / 2) / q;
    float l = float(std::log10(double(r)));
    float d = float(std::log10(2.0));
    float levels = std::trunc((l / d) * levelsPerOctave);
    // A negative or unusable count makes no levels.
    if (!(levels > 0))
        return 0;
    // Callers must expect -1 here; ReadInputs treats it like 0 and makes no levels.
    return levels >= kMipmapLevelLimit ? -1 : int32_t(levels);
}

CInstMemToMipmap::TableWaves::TableWaves(CMemBlock* block, bool locks)
    : m_block(block), m_locks(locks)
{
    OptionalAudioEngineGuard lock(m_locks);
    m_block->RegisterDependant(this);
}

CInstMemToMipmap::TableWaves::~TableWaves()
{
    OptionalAudioEngineGuard lock(m_locks);
    // A block that has gone must not be touched again, so only a living one is left.
    if (!m_gone)
        m_block->UnregisterDependant(this);
}

void CInstMemToMipmap::TableWaves::OnMemBlockDeleted(CMemBlock* block)
{
    OptionalAudioEngineGuard lock(m_locks);
    if (block == m_block)
        m_gone = true;
}

bool CInstMemToMipmap::TableWaves::CopyTo(float* out, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        // The lock is taken anew for each piece, so other threads can get the mutex in between,
        // and m_gone is tested again each time. 150000 floats go as 65536, 65536 and 18928.
        OptionalAudioEngineGuard lock(m_locks);
        if (m_gone)
            return false;
        const size_t piece = std::min<size_t>(count - done, kSamplesInPass);
        std::memcpy(out + done, static_cast<const float*>(m_block->GetData()) + done,
                    piece * sizeof(float));
        done += piece;
    }
    return true;
}

uint64_t CInstMemToMipmap::Table::Made() const
{
    // Negative values count as 0, so that they cannot turn into huge unsigned products.
    return uint64_t(std::max(levels, 0)) * waves * uint64_t(std::max(n, 0));
}

CInstMemToMipmap::Table CInstMemToMipmap::ReadInputs(int32_t passId, uint64_t sourceBytes)
{
    Table table;
    table.n = GetInput(1)->GetInt(passId);
    table.cutoff = GetInput(2)->GetFloat(passId);
    // The upper bound matches the five filter states in LowPassLevel.
    table.order = std::clamp(GetInput(4)->GetInt(passId), 0, 5);
    table.spectrum = GetInput(5)->GetBoolean(passId);
    table.levelsPerOctave = GetInput(3)->GetFloat(passId);
    const int32_t n = table.n;
    const int32_t levels = n > 0 ? LevelCount(n, table.levelsPerOctave) : 0;
    // Samples are 4 bytes and only whole waves count: 10000 bytes with n 1000 give 2 waves. The
    // test on n also keeps the division from meeting 0.
    const size_t waves = n > 0 ? size_t(sourceBytes / (4 * uint64_t(n))) : 0;
    // Every level copies the whole table, and each of its waves is a view: the levels and the
    // table together are bounded, and so are the levels and the waves.
    if (!platform::ProductWithin(kMaxMadeSamples, {int64_t(std::max(levels, 0)), int64_t(waves),
                                                   int64_t(std::max(n, 0))}) ||
        !platform::ProductWithin(kMostMemViews, {int64_t(std::max(levels, 0)), int64_t(waves)}))
    {
        platform::LogF("Mip-map: %d levels of %zu waves of %d samples pass the %llu samples a "
                       "buffer may hold or the %llu views; no levels are made",
                       levels, waves, n, static_cast<unsigned long long>(kMaxMadeSamples),
                       static_cast<unsigned long long>(kMostMemViews));
        // The table returned here still has 0 levels and 0 waves, so Made() is 0 and Build ends up
        // with no views.
        return table;
    }
    if (levels > 0)
    {
        table.levels = levels;
        table.waves = waves;
    }
    return table;
}

bool CInstMemToMipmap::Build(int32_t passId)
{
    CMemBlock* source = GetInput(0)->R2L_GetMem(passId);
    Table table;
    if (source != nullptr)
        table = ReadInputs(passId, source->GetSize());
    if (table.Made() > 0)
        table.source = std::make_unique<TableWaves>(source, GetSynth() != nullptr);
    // 10 levels of 8 waves of 1024 samples are 81920, above the limit of 65536, and go outside the
    // pass unless slow work runs at once; 5 such levels are 40960 and are made here.
    const bool outside = table.Made() > kSamplesInPass && !SlowWorkRunsAtOnce(GetSynth());
    std::unique_ptr<Levels> levels;
    if (outside)
    {
        // A request it replaces lets its table go under the audio mutex, which comes first.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_levelWork.Request(std::move(table));
    }
    else
    {
        // Levels asked for before these are not put in place after them.
        m_levelWork.Drop();
        // An empty table yields a Levels object without views, not null, so a missing source or a
        // refused size still clears the old views.
        levels = MakeLevels(table);
    }
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    if (levels != nullptr)
        PutInPlace(*levels);
    LeaveSource();
    // The source is registered even while its levels are pending, so that its deletion can drop
    // the request.
    m_source = source;
    if (m_source != nullptr)
        m_source->RegisterDependant(this);
    // False means the work is pending, and its callback will do the announcing.
    return levels != nullptr;
}

void CInstMemToMipmap::PutInPlace(Levels& levels)
{
    // Only one earlier generation is kept, so one still held must go before the current buffer
    // takes its slot.
    ReleasePrevious();
    m_views.Replace(levels.views);
    m_previousBuffer = std::move(m_buffer);
    m_buffer = std::move(levels.buffer);
}

std::unique_ptr<CInstMemToMipmap::Levels> CInstMemToMipmap::MakeLevels(Table& table)
{
    std::optional<CSlowStep> slow;
    if (table.Made() > kSamplesInPass)
        slow.emplace("mip-map");
    auto made = std::make_unique<Levels>();
    const int32_t n = table.n;
    const int32_t levels = table.levels;
    const size_t waves = table.waves;
    const size_t levelFloats = waves * size_t(std::max(n, 0));
    const float step = 1.0f / table.levelsPerOctave;
    if (levels > 0 && levelFloats > 0)
        made->buffer = AllocateSampleBuffer(size_t(levels) * levelFloats);
    // Without a buffer the result has no views; this covers both an empty table and a failed
    // allocation.
    if (made->buffer == nullptr)
        return made;
    // The table goes into the last level, which the others copy before it is filtered itself.
    float* const kept = made->buffer.get() + size_t(levels - 1) * levelFloats;
    const bool copied = table.source != nullptr && table.source->CopyTo(kept, levelFloats);
    // From here on only the copy is used, so the block is let go before the long filtering starts.
    table.source.reset();
    // The block went during the copy, so the partly filled buffer is discarded.
    if (!copied)
        return std::make_unique<Levels>();
    // The transform length is n rounded up to a power of two: 1000 gives 1024, and the 24 extra
    // values stay zero.
    auto m = size_t(std::pow(2.0, std::ceil(std::log10(double(n)) / std::log10(2.0))));
    std::vector<double> real(table.spectrum ? m : 0), imaginary(table.spectrum ? m : 0);
    for (int32_t k = 0; k < levels; ++k)
    {
        float* level = made->buffer.get() + size_t(k) * levelFloats;
        if (level != kept)
            std::memcpy(level, kept, levelFloats * sizeof(float));
        if (!table.spectrum)
        {
            // The cutoff falls by half per octave of levels: with 8000 Hz and 2 levels per octave,
            // level 2 has f = 2 and filters at 4000 Hz. The coefficient handed on is 1 - exp(-2 pi
            // * cutoff / rate).
            float f = float(std::pow(2.0, double(float(k) * step)));
            double g = std::exp(double(table.cutoff / f) * -kMipmapTwoPi / kMipmapRate);
            LowPassLevel(level, levelFloats, table.order, 1 - g);
        }
        // The bins from s up to but not including e are cleared, and the band widens with the
        // level. For n 1024, level 0 has p = 2 and clears 257 to 510; one octave further p = 4 and
        // it clears 129 to 766.
        float p = float(std::pow(2.0, double(float(k) * step + 1)));
        int32_t e = int32_t((1.0f - 1.0f / p) * float(n)) - 1;
        int32_t s = (n - e + 1) / 2;
        for (size_t w = 0; w < waves; ++w)
        {
            float* wave = level + w * size_t(n);
            // Views are added level by level, so wave w of level k is entry k * waves + w: with 8
            // waves, wave 3 of level 2 is entry 19. Filtering after this is fine, as the view
            // refers to the same memory.
            made->views.Add(wave, uint32_t(n) * 4, 0);
            if (!table.spectrum)
                continue;
            std::fill(real.begin(), real.end(), 0.0);
            std::fill(imaginary.begin(), imaginary.end(), 0.0);
            std::copy(wave, wave + n, real.begin());
            ComplexFFT(1, uint32_t(m), real.data(), imaginary.data());
            for (int32_t bin = std::max(s, 0); bin < e && size_t(bin) < m; ++bin)
                real[size_t(bin)] = imaginary[size_t(bin)] = 0;
            ComplexFFT(-1, uint32_t(m), real.data(), imaginary.data());
            // Only the first n values go back; the padding is dropped.
            std::transform(real.begin(), real.begin() + n, wave,
                           [](double value) { return float(value); });
        }
    }
    return made;
}

void CInstMemToMipmap::Update(int32_t passId)
{
    if (!Build(passId))
        return;
    TriggerOutput(*this, 0, passId);
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    ReleasePrevious();
}

void CInstMemToMipmap::L2R_TriggerId(int32_t passId, int index)
{
    if (platform::IsAudioThread() && !SlowWorkRunsAtOnce(GetSynth()))
    {
        CMemBlock* source = GetInput(0)->R2L_GetMem(passId);
        // The inputs are read here just to size the build. If Defer does not take the trigger, the
        // call falls through to Update on this thread.
        if (source != nullptr && ReadInputs(passId, source->GetSize()).Made() > kSamplesInPass &&
            m_handOver.Defer(*this, index))
            return;
    }
    Update(passId);
}

void CInstMemToMipmap::UpdateOutputs()
{
    Update(NewPassId());
}

void CInstMemToMipmap::Attach()
{
    CInst::Attach();
    Update(NewPassId());
}

void CInstMemToMipmap::OnInputUnlinked(int index)
{
    // Only losing the table matters here; the rebuild then finds no source and clears the views.
    if (index == 0 && !IsInputLinked(0))
        Update(NewPassId());
}

void CInstMemToMipmap::Detach()
{
    CInst::Detach();
    // Pending levels are dropped first, so that they are not put in place after everything is
    // released.
    m_levelWork.Drop();
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    LeaveSource();
    ReleaseAll();
}

void CInstMemToMipmap::OnMemBlockDeleted(CMemBlock* block)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    if (block != m_source)
        return;
    // Levels made of the source outside the pass do not go in place after it.
    m_levelWork.Drop();
    // The views and the previous buffer go now, while m_buffer stays until a later PutInPlace or
    // ReleaseAll gives it up.
    m_views.ReleaseAll();
    if (m_previousBuffer != nullptr)
        ReleaseWave(nullptr, std::move(m_previousBuffer));
    m_source = nullptr;
}

CInst::MemArray* CInstMemToMipmap::R2L_GetMemArray(int32_t, int)
{
    return ThreadMemArrayAnswer(GetSynth(), m_viewAnswers, [this] { return m_views.Get(); });
}

std::string CInstMemToMipmap::R2L_GetString(int32_t, int)
{
    return m_paintedText.Read(GetSynth(), [this] { return Text(); });
}

std::string CInstMemToMipmap::Text()
{
    CInst::MemArray* views = m_views.Get();
    // The count covers the views of all levels: 10 levels of 8 waves read as 80.
    std::string text = FormatString("n waves=%d\r\n", views != nullptr ? int(views->size()) : 0);
    text += "index\tsize in bytes\r\n";
    if (views != nullptr)
        for (size_t i = 0; i < views->size(); ++i)
            text += FormatString("%d\t\t%d\t\r\n", int(i), int((*views)[i]->GetSize()));
    return text;
}
