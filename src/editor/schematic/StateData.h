#pragma once
// The state of a GUI exchange between a component and the schematic window: what a component
// hands to the window to open a dialog (CInst::ShowDialog), and what it gets back from an
// in-place edit or a dialog (CInst::SetData, CInst::GetData). The kinds (colour, file, folder,
// text and multi-line edits) belong to the components that use them.

class CStateData
{
public:
    CStateData() = default;
    virtual ~CStateData() = default;
    // A new copy of the same kind, owned by the caller.
    virtual CStateData* Clone() = 0;
    // Whether the other state holds the same edit, so that going from one to the other changes
    // nothing; a kind that cannot tell answers false.
    virtual bool IsSameState(const CStateData& other) const
    {
        (void)other;
        return false;
    }

protected:
    CStateData(const CStateData&) = default;
    CStateData& operator=(const CStateData&) = default;
};
