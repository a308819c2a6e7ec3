#pragma once
// The module: a component that holds a sub-schematic (its content of components and links)
// and keeps the engine pointer for everything below it. The error flag marks every module on
// the path to a faulty component; the attach list holds the components inside that hear of the
// module's OnDetach and OnAttach.

#include "graph/Inst.h"

#include <vector>

class CModuleContent;
class CSynth;

class CInstCustom : public CInst
{
public:
    // The engine argument wins; without one the parent's engine is taken. Type codes 542 and
    // 543 make a module of type code 1. A module makes no connectors of its own here.
    CInstCustom(int16_t typeCode, CInstCustom* parent, platform::PointF position, CSynth* synth);
    // Deletes the content with everything inside.
    ~CInstCustom() override;

    CSynth* GetSynth() override { return m_synth; }
    bool IsCustom() override { return true; }
    bool IsModule() override { return true; }
    bool HasError() override { return m_errorFlag; }

    void AddToAttachList(CInst* component);
    void RemoveFromAttachList(CInst* component);
    // Marks the module and its ancestors up to the first one already marked.
    void SetErrorFlag();
    // Clears the flag unless a link inside carries a loop mark or a component inside reports
    // an error; with propagation the parent checks again.
    void UpdateErrorFlag(bool propagate);

    // The engine of the schematic; not owned.
    CSynth* m_synth;
    std::vector<CInst*> m_attachList;
    CModuleContent* m_content;
    bool m_errorFlag = false;
    // Left out (written as an empty slot, without its links) while the engine exports.
    bool m_purgeable = false;
};
