#pragma once
// Automation points of a shared medium: values at times in beats, ordered by time; a value
// holds until the next point.

#include "media/sequencer/SharedMedia.h"

#include <map>

class CSeqSharedFloat : public CSeqSharedMedia
{
public:
    // The magic of automation files.
    static constexpr char kFileMagic[4] = {'V', 'q', 'A', 'm'};

    explicit CSeqSharedFloat(CSeqSharedMediaPool* pool) : CSeqSharedMedia(pool) {}

    int32_t GetKind() const override { return 2; }
    bool ImportFile(const std::string& path) override;
    bool ExportFile(const std::string& path, double start, double length) override;
    ClipLength GetNaturalLength() const override
    {
        return {1, m_points.empty() ? 0.0 : m_points.rbegin()->first};
    }

    // A point at a time already present goes after the ones there.
    void AddPoint(double time, float value) { m_points.emplace(time, value); }
    void Clear() { m_points.clear(); }
    // False when no point lies at or before the time; else the value of the last one that does.
    bool GetValueAt(double time, float& value) const;
    // The points from the first at or after start (from the first point when start is not
    // above 0, the start then counting as 0) to before the first one at or after start + length
    // (to the end when length is not above 0), with their times shifted by -start.
    void WritePoints(platform::Archive& archive, double start, double length) const;
    void ReadPoints(platform::Archive& archive);

    const std::multimap<double, float>& GetPoints() const { return m_points; }

protected:
    void SaveContent(platform::Archive& archive) override { WritePoints(archive, -1.0, -1.0); }
    void LoadContent(platform::Archive& archive, int) override { ReadPoints(archive); }

private:
    std::multimap<double, float> m_points;
};
