#pragma once
// The host of a control module that a component shows in a property panel. The control's
// property pins read the owner's values through it and report edits back to the owner. The
// hosted module has no parent; its property pins know this host. The keep flag tells the owner
// to keep the hosted module when its control is destroyed, because a child-index path runs
// through it. Only the part the property pins and the paths use is here so far.

#include "graph/Inst.h"

#include <string>
#include <vector>

class CInstAllIn;
class CInstAllOut;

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
    // Hosts the module (owned from then on): its pins become property pins, and the stored
    // layout is applied to its panel items, or taken from them when none is stored. Null lets
    // the hosted module go (its layout captured first); the caller deletes it.
    void SetModule(CInstCustom* module);
    bool GetKeepFlag() const { return m_keep; }
    void SetKeepFlag(bool keep) { m_keep = keep; }

    // The layout of the control's panel items, saved with the owner.
    void Load(platform::Archive& archive, int version);
    void Save(platform::Archive& archive);
    // A trigger entering the control through its input pin of the index.
    void L2R_TriggerId(int32_t passId, int index);
    // The control's value at its output of the index; neutral without a control.
    bool R2L_GetBoolean(int32_t passId, int index);
    int32_t R2L_GetInt(int32_t passId, int index);
    float R2L_GetFloat(int32_t passId, int index);
    std::string R2L_GetString(int32_t passId, int index);
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index);
    platform::Color* R2L_GetColor(int32_t passId, int index);
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index);
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index);
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index);

    // One panel item of the control: a module GUI reached through its "Properties" bus.
    struct LayoutRecord
    {
        float panelX = 0;
        float panelY = 0;
        float bodyWidth = 0;
        float bodyHeight = 0;
        float viewWidth = 0;
        float viewHeight = 0;
        // Left, top, right, bottom: 0 or 1.
        uint8_t anchorEdges[4] = {0, 0, 0, 0};
        uint8_t hasAnchor = 0;
        platform::RectF anchor;
    };
    const std::vector<LayoutRecord>& GetLayout() const { return m_layout; }
    const std::vector<int16_t>& GetOrderList() const { return m_orderList; }

    // The control's panel items in the order its "Properties" bus reaches them.
    bool GatherGuiItems(std::vector<CGuiItemHandle>& items);
    void CaptureLayout();
    void ApplyLayout();
    void ConvertPins();
    void ReplaceInputPin(CInstAllIn* oldPin);
    void ReplaceOutputPin(CInstAllOut* oldPin);

    // Members, in order.
    CInstCustom* m_module = nullptr;
    CInst* m_owner;
    bool m_keep = false;
    std::vector<LayoutRecord> m_layout;
    // The order indexes of the control's "Properties" wireless ins.
    std::vector<int16_t> m_orderList;
};

// The host of the first property pin (type id 138 or 139 whose IsPropertyPin answers true) in
// the module's component list; null when the module holds none.
CEmbeddedModule* FindPropertyPinHost(CInstCustom* module);
