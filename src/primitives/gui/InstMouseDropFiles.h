#pragma once
// Files dragged over and dropped on an area of a view: the kept list (filtered by the file
// types of input 2, folders when input 3 allows, cut to the count of input 4), the position,
// whether a drag is over the area, and a trigger at the drop.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <atomic>
#include <string>
#include <vector>

// The paths kept: folders when allowed, files whose extension is one of the comma-separated
// types (an empty text keeps every file), in order, at most maxCount (1 below 2).
std::vector<std::string> FilterDroppedFiles(const std::vector<std::string>& paths,
                                            const std::string& fileTypes, bool allowFolders,
                                            int32_t maxCount);

class CInstMouseDropFiles final : public CInst
{
public:
    static constexpr int16_t kTypeId = 662;
    CInstMouseDropFiles(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

    // The kept files and the position: owned by the holder of the audio mutex, put in place by
    // the GUI thread's drop under it; requests answer under it.
    StringArray m_files;
    CThreadAnswers<StringArray> m_answers;
    platform::PointF m_point{};
    // Written by the GUI thread only.
    std::atomic<bool> m_over{false};
};
