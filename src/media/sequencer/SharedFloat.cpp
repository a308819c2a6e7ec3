/*
 * Holds automation points in a multimap keyed by time and moves them between memory, the schematic
 * stream and automation files. One point format serves both: WritePoints puts out a count and then
 * time and value pairs, and ReadPoints takes them back. An automation file only adds the magic and
 * a 16-bit version in front.
 */
#include "media/sequencer/SharedFloat.h"

#include "engine/FileVersion.h"
#include "engine/Paths.h"
#include "platform/Archive.h"

#include <cstring>
#include <iterator>

bool CSeqSharedFloat::GetValueAt(double time, float& value) const
{
    // upper_bound goes past points at the time itself, so the one before it is the last that
    // counts. With points at 0, 4 and 4, time 4 gives the second point at 4, and time -1 gives
    // none.
    auto after = m_points.upper_bound(time);
    if (after == m_points.begin())
        return false;
    value = std::prev(after)->second;
    return true;
}

void CSeqSharedFloat::WritePoints(platform::Archive& archive, double start, double length) const
{
    // The negated test also turns a NaN start into 0.
    if (!(start > 0.0))
        start = 0.0;
    auto first = start > 0.0 ? m_points.lower_bound(start) : m_points.begin();
    auto last = length > 0.0 ? m_points.lower_bound(start + length) : m_points.end();
    if (std::distance(m_points.begin(), last) < std::distance(m_points.begin(), first))
        last = first;
    archive << uint32_t(std::distance(first, last));
    // With start 4 and length 8, points at 4, 6 and 12 are written as 0 and 2; the one at 12 is
    // already outside.
    for (auto point = first; point != last; ++point)
        archive << point->first - start << point->second;
}

void CSeqSharedFloat::ReadPoints(platform::Archive& archive)
{
    Clear();
    const uint32_t count = archive.Get<uint32_t>();
    archive.CheckCount(count, sizeof(double) + sizeof(float));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The time is read in its own statement because C++ leaves the order of evaluating
        // arguments open, and the stream has the time first.
        const double time = archive.Get<double>();
        AddPoint(time, archive.Get<float>());
    }
}

bool CSeqSharedFloat::ImportFile(const std::string& path)
{
    try
    {
        platform::DiskFile file(NativePath(path), platform::DiskFile::kRead);
        platform::Archive archive(file, platform::Archive::kLoad);
        char magic[4];
        archive.Read(magic, sizeof magic);
        if (std::memcmp(magic, kFileMagic, sizeof magic) != 0)
            return false;
        // The version is read only to step over it; the points have the same layout whatever it
        // says.
        archive.Get<uint16_t>();
        ReadPoints(archive);
        return true;
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
}

bool CSeqSharedFloat::ExportFile(const std::string& path, double start, double length)
{
    if (GetSequencer() == nullptr)
        return false;
    std::unique_ptr<platform::DiskFile> file;
    try
    {
        file = std::make_unique<platform::DiskFile>(NativePath(path), platform::DiskFile::kWrite);
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
    platform::Archive archive(*file, platform::Archive::kStore);
    archive.Write(kFileMagic, sizeof kFileMagic);
    archive << uint16_t(GetCurrentFileVersion());
    WritePoints(archive, start, length);
    file->Flush();
    return true;
}
