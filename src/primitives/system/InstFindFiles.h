#pragma once
// Searches files by a wildcard pattern (either separator) when input 1 is triggered, and
// offers the names found, without folder, as a list, a count and one text. The search runs
// aside; the names go in place under the audio mutex, which the requests take too (a paint's
// only tries it, RequestLock.h).

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <string>

class CInstFindFiles final : public CInst
{
public:
    static constexpr int16_t kTypeId = 271;
    CInstFindFiles(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 1: searches, then triggers outputs 0, 1 and 2, each with a fresh pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Output 0: every name followed by CR LF.
    std::string R2L_GetString(int32_t passId, int index) override;

    StringArray m_names;

private:
    CThreadAnswers<StringArray> m_answers;
    CPaintKept<int32_t> m_paintedCount;
    CPaintKept<std::string> m_paintedText;
};
