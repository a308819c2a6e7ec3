/*
 * Ties a module component to one claw of a Quillbox board and carries its messages there. A
 * trigger on input 0 runs Bind, which finds the board and claw from the handle, asks CanAttach and
 * calls OnBound or OnUnbound if the board changed; then the module is announced and, when bound,
 * OnClawData runs. Module classes override these virtual methods and send through SendClawSetting
 * or SendClaw. Board access goes through GetBoard, because m_board can outlast the board it points
 * to.
 */
#include "hardware/quillbox/InstQbxBase.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/quillbox/InstQuillbox.h"
#include "hardware/quillbox/QuillboxBadge.h"
#include "hardware/quillbox/QuillboxHex.h"
#include "platform/Log.h"
#include "primitives/gui/InputValues.h"

namespace
{

constexpr int kInHandle = 0;
// Used by a class that does not override GetModuleCode; CInstQbxDigitalIO returns the same number.
constexpr int32_t kBaseModuleCode = 8;
// The hex digits of "#X", in the same form as kClawMessage.
constexpr const char* kMessageX = "2358";

} // namespace

CInstQbxBase::CInstQbxBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

int32_t CInstQbxBase::GetModuleCode()
{
    return kBaseModuleCode;
}

void CInstQbxBase::OnClawData(int32_t) {}

void CInstQbxBase::OnUnbound()
{
    // The reset comes before the triggers, so whatever reads the outputs in response gets the
    // reset values.
    ResetValues();
    TriggerAllOutputs(*this, NewPassId());
}

void CInstQbxBase::OnBound()
{
    if (m_inputs.size() <= 1)
        return;
    const int32_t passId = NewPassId();
    // Starts after the handle input, since triggering input 0 would run Bind again from inside
    // Bind. The call is virtual, so a module sends its settings as if its inputs had just changed.
    for (int input = 1; input < static_cast<int>(m_inputs.size()); ++input)
        L2R_TriggerId(passId, input);
}

void CInstQbxBase::ResetValues() {}

void CInstQbxBase::OnReleased(CInstQuillbox*, int32_t) {}

void CInstQbxBase::ShowAttachError()
{
    platform::MessageBox(
        ComponentText(19237, "This particular component cannot be connected on this claw"), "",
        platform::kMbOk);
}

bool CInstQbxBase::CanAttach(CInstQuillbox&, int32_t)
{
    return true;
}

void CInstQbxBase::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

bool CInstQbxBase::HasError()
{
    return m_attachError;
}

void CInstQbxBase::OnInputUnlinked(int index)
{
    if (index != kInHandle)
        return;
    // Binds again from what the input now reads. Bind leaves the error as it was when it finds no
    // board, so the error is cleared here once nothing is connected.
    L2R_TriggerId(NewPassId(), kInHandle);
    if (!IsInputConnected(*this, kInHandle))
        m_attachError = false;
}

bool CInstQbxBase::IsInputLinked(int index)
{
    return index == kInHandle && IsInputConnected(*this, kInHandle);
}

void CInstQbxBase::DrawErrorMark(platform::Graphics* graphics, platform::PointF position,
                                 float zoom, const platform::RectF* clip, uint32_t flags)
{
    if (graphics == nullptr || !HasError() || GetSymbol() == nullptr)
        return;
    DrawQuillboxBadge(*this, *graphics, position, zoom);
    CInst::DrawErrorMark(graphics, position, zoom, clip, flags);
}

void CInstQbxBase::OnMouse(CMouseEventInfo& event)
{
    if (event.m_kind == kMouseLeftDown && HasError())
        ShowAttachError();
}

CMouseTarget* CInstQbxBase::GetMouseTarget(platform::PointF point)
{
    if (!HasError() || !IsOnQuillboxBadge(*this, point))
        return nullptr;
    // The caller gets a pointer to a member, valid only as long as this component.
    m_badgeTarget.m_code = -1;
    return &m_badgeTarget;
}

bool CInstQbxBase::R2L_GetBoolean(int32_t, int index)
{
    return index == 0 && IsBound();
}

float CInstQbxBase::R2L_GetFloat(int32_t, int)
{
    return 0;
}

void CInstQbxBase::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kInHandle)
    {
        Announce();
        return;
    }
    Bind();
    Announce();
    if (IsBound())
        OnClawData(passId);
}

CInstQuillbox* CInstQbxBase::GetBoard() const
{
    // The identity tells a board made at the address of the destroyed one apart from it.
    return CInstQuillbox::IsLiveBoard(m_board) && m_board->GetBoardId() == m_boardId
               ? m_board
               : nullptr;
}

std::string CInstQbxBase::ClawData() const
{
    CInstQuillbox* board = GetBoard();
    return board != nullptr ? board->GetClawData(m_clawIndex) : std::string();
}

std::string CInstQbxBase::GetClawPrefix()
{
    if (!IsBound())
        return {};
    return HexByte(m_clawIndex + 1) + HexByte(GetModuleCode());
}

bool CInstQbxBase::SendToBoard(const std::string& text)
{
    CInstQuillbox* board = GetBoard();
    return board != nullptr && board->QueueSend(text);
}

bool CInstQbxBase::SendClawSetting(const std::string& payload)
{
    CInstQuillbox* board = GetBoard();
    return board != nullptr && board->QueueClawSetting(kClawMessage + GetClawPrefix() + payload);
}

bool CInstQbxBase::SendClaw(const std::string& payload)
{
    if (!IsBound())
        return false;
    return SendToBoard(kClawMessage + GetClawPrefix() + payload);
}

void CInstQbxBase::Announce()
{
    CInstQuillbox* board = GetBoard();
    // The flag stays set until Bind ends without a board, so later triggers add no second
    // announcement.
    if (board == nullptr || m_announced)
        return;
    board->AddClawAnnouncement(kMessageX + GetClawPrefix());
    m_announced = true;
}

void CInstQbxBase::Bind()
{
    // The low 16 bits of the handle find the board and the top 8 hold the claw, counted from 1:
    // 0x03000012 means board 0x12 and claw 3, kept as index 2.
    const int32_t handle = InputInt(*this, kInHandle, NewPassId());
    CInstQuillbox* oldBoard = GetBoard();
    const int32_t oldClawIndex = m_clawIndex;
    if (oldBoard != nullptr)
    {
        // The old claims are given back before CanAttach makes new ones, even when the handle
        // names the same claw again.
        oldBoard->ReleaseI2cClaw(oldClawIndex + 1);
        oldBoard->ReleaseBuzzerClaw(oldClawIndex + 1);
    }
    const bool oldError = m_attachError;
    m_board = nullptr;
    CInstQuillbox* board = handle != 0 ? CInstQuillbox::FindBoard(handle & 0xFFFF) : nullptr;
    if (board != nullptr)
    {
        const int32_t claw = static_cast<int32_t>(static_cast<uint32_t>(handle) >> 24);
        if (claw >= 1 && claw <= CInstQuillbox::kClaws && CanAttach(*board, claw))
        {
            m_board = board;
            m_boardId = board->GetBoardId();
            m_clawIndex = claw - 1;
            m_attachError = false;
        }
        else
            m_attachError = true;
        if (m_attachError != oldError)
            if (CSynth* synth = GetSynth())
                synth->RequestRedraw(this, nullptr, false);
    }
    if (m_board == nullptr)
    {
        m_clawIndex = 0;
        m_announced = false;
        // Also reached when there was no board before, so oldBoard may be null. m_board is already
        // cleared, so an override has to address the old claw through the arguments.
        OnReleased(oldBoard, oldClawIndex);
    }
    if (m_board != oldBoard)
    {
        // m_board is set by now, which lets the sends made inside OnBound reach the new board.
        if (m_board != nullptr)
            OnBound();
        else
            OnUnbound();
    }
}
