#pragma once
// The base of the components of the modules that plug into a sensor board's claws. A module
// binds to one claw through the claw handle on its input 0, announces its kind to the board
// once per binding, sends its settings to the claw as C messages and reads the data the board
// reports for the claw. A module that may not sit on the chosen claw shows the "! Click" badge,
// which explains why when clicked.

#include "graph/Inst.h"
#include "primitives/gui/draw/MouseTarget.h"

class CInstQuillbox;

class CInstQbxBase : public CInst
{
public:
    // The head of the C message, "#C", that carries a module's settings to its claw.
    static constexpr const char* kClawMessage = "2343";

    CInstQbxBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The module's type in X, C and "C" messages.
    virtual int32_t GetModuleCode();
    virtual void OnClawData(int32_t passId);
    virtual void OnUnbound();
    // Sends the module's current settings to the claw.
    virtual void OnBound();
    virtual void ResetValues();
    virtual void OnReleased(CInstQuillbox* oldBoard, int32_t oldClawIndex);
    virtual void ShowAttachError();
    virtual bool CanAttach(CInstQuillbox& board, int32_t claw);

    void UpdateOutputs() override;
    bool HasError() override;
    void OnInputUnlinked(int index) override;
    bool IsInputLinked(int index) override;
    void DrawErrorMark(platform::Graphics* graphics, platform::PointF position, float zoom,
                       const platform::RectF* clip, uint32_t flags) override;
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // The claw number and module code as digit pairs; empty when unbound.
    std::string GetClawPrefix();
    // "2343", the claw prefix and the payload, through the board; false when unbound. A
    // setting (the module's whole state for its claw) supersedes the module's setting still
    // waiting for a serial link; a one-shot text waits in turn.
    bool SendClawSetting(const std::string& payload);
    bool SendClaw(const std::string& payload);
    bool SendToBoard(const std::string& text);
    void Announce();
    void Bind();

    // The bound board when it still exists; none when unbound.
    CInstQuillbox* GetBoard() const;
    int32_t GetClawIndex() const { return m_clawIndex; }
    bool IsBound() const { return GetBoard() != nullptr; }
    // The claw's data text; empty when unbound.
    std::string ClawData() const;

protected:
    CMouseTarget m_badgeTarget;
    bool m_announced = false;
    bool m_attachError = false;
    CInstQuillbox* m_board = nullptr;
    // The bound board's identity: its address alone may be reused by a later board.
    uint64_t m_boardId = 0;
    int32_t m_clawIndex = 0;
};
