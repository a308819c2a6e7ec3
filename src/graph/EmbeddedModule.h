#pragma once
// The host of a control module that a component shows in a property panel. The control's
// property pins read the owner's values through it and report edits back to the owner. The
// hosted module has no parent; its property pins know this host. The keep flag tells the owner
// to keep the hosted module when its control is destroyed, because a child-index path runs
// through it. Only the part the property pins and the paths use is here so far.

#include "graph/Inst.h"

#include <string>

class CEmbeddedModule
{
public:
    explicit CEmbeddedModule(CInst* owner);
    // Deletes the hosted module.
    ~CEmbeddedModule();
    CEmbeddedModule(const CEmbeddedModule&) = delete;
    CEmbeddedModule& operator=(const CEmbeddedModule&) = delete;

    // The owner's value for a property input pin: output i of the owner answers as an output
    // answers the request; beyond the outputs the owner's own handler answers for index i; a
    // negative i (read as a signed 16-bit number) gives the neutral value.
    bool GetOwnerBoolean(int32_t passId, int index);
    int32_t GetOwnerInt(int32_t passId, int index);
    float GetOwnerFloat(int32_t passId, int index);
    std::string GetOwnerString(int32_t passId, int index);
    platform::StringFormat* GetOwnerStringFormat(int32_t passId, int index);
    platform::Color* GetOwnerColor(int32_t passId, int index);
    CPaintTool* GetOwnerPaintTool(int32_t passId, int index);
    platform::Font* GetOwnerFont(int32_t passId, float zoom, int index);
    platform::Bitmap* GetOwnerBitmap(int32_t passId, int index);
    // A copy of the owner's label; empty without owner.
    std::string GetOwnerLabel();
    // The owner's OnPropertyValue; called by the property output pins.
    void NotifyOwner(int32_t passId, int index);

    CInst* GetOwner() const { return m_owner; }
    // The hosted control module; null while no control is made.
    CInstCustom* GetModule() const { return m_module; }
    // Hosts the module (owned from then on); the previous one is let go, not deleted.
    void SetModule(CInstCustom* module) { m_module = module; }
    bool GetKeepFlag() const { return m_keep; }
    void SetKeepFlag(bool keep) { m_keep = keep; }

    // Members, in order.
    CInstCustom* m_module = nullptr;
    CInst* m_owner;
    bool m_keep = false;
};

// The host of the first property pin (type id 138 or 139 whose IsPropertyPin answers true) in
// the module's component list; null when the module holds none.
CEmbeddedModule* FindPropertyPinHost(CInstCustom* module);
