#pragma once
// Searches files by a wildcard pattern (either separator) when input 1 is triggered, and
// offers the names found, without folder, as a list, a count and one text. The search runs
// outside the pass; the names go in place under the audio mutex, which the requests take too
// (a paint's only tries it, RequestLock.h).

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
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
    // Input 1: the pattern is read in the pass and searched after it (on the GUI thread,
    // holding no lock); the names go in place and outputs 0, 1 and 2 fire, each with a fresh
    // pass id, in a later pass. A trigger of a thread without the GUI lock (the audio thread)
    // is handed to the GUI thread first.
    void L2R_TriggerId(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Output 0: every name followed by CR LF.
    std::string R2L_GetString(int32_t passId, int index) override;

    StringArray m_names;

private:
    // Puts the names found in place and fires the outputs.
    void TakeNames(StringArray& names);

    CThreadAnswers<StringArray> m_answers;
    // Counts the changes of the names, so that a reader copies them again only after one.
    uint64_t m_version = 1;
    CPaintKept<int32_t> m_paintedCount;
    CPaintKept<std::string> m_paintedText;
    CGuiThreadHandOver m_handOver;
    // Searches a pattern outside every pass.
    COutsidePassWork<std::string, StringArray> m_search;
};
