#pragma once
// The host of a control module that a component shows in a property panel. The control's
// property pins read the owner's values through it and report edits back to the owner.
// Only the part the property pins use is here so far.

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

    // Members, in order.
    CInstCustom* m_module = nullptr;
    CInst* m_owner;
};
