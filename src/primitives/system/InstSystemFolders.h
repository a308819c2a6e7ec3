#pragma once
// The paths of the user's standard folders: documents, application data, and the folder that
// input 0 chooses by its Windows shell-folder number (-1: the application folder).

#include "graph/Inst.h"

class CInstSystemFolders final : public CInst
{
public:
    static constexpr int16_t kTypeId = 544;
    CInstSystemFolders(CInstCustom* parent, platform::PointF position);

    // Output 0 the documents folder, 1 the application data folder, 2 the chosen folder
    // (empty for a number that names none here).
    std::string R2L_GetString(int32_t passId, int index) override;
    // A new number fires output 2 with the pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    void UpdateOutputs() override;
};
