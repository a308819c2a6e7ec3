#pragma once
// The computer keyboard in a schematic: key-down and key-up components report the keys that
// the engine receives (all of them, or those of their key list), and the key test answers
// whether a named key is held at the moment its output is read.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"

// Whether the key named by input 0 (a virtual key number, Ctrl, Shift, Alt, or a character)
// is down; a trigger at any input fires output 0 so that readers ask again.
class CInstIsKeyPressed final : public CInst
{
public:
    static constexpr int16_t kTypeId = 253;
    CInstIsKeyPressed(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// The virtual key a key text names; 0 or less names none.
int32_t VirtualKeyOfName(const std::string& text);

// The shared body of the key-down and key-up components: input 0 enables, input 1 lists the
// virtual keys to report (all when empty); outputs key code, repeat count, key flags and the
// character.
class CInstKeyBase : public CInst, public IKeyboardListener
{
public:
    CInstKeyBase(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstKeyBase() override;

    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void OnInputUnlinked(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    bool m_enabled = false;
    int32_t m_keyCode = 0;
    int32_t m_repeatCount = 0;
    int32_t m_keyFlags = 0;
    std::string m_character;
    IntArray m_keys;

protected:
    // Keeps and reports the key when enabled and listed; true when it did.
    bool ReportKey(int character, uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags);

private:
    void ReadSettings(int32_t passId);
};

class CInstKeyDown final : public CInstKeyBase
{
public:
    static constexpr int16_t kTypeId = 210;
    CInstKeyDown(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    bool OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                   uint32_t keyFlags) override;
};

class CInstKeyUp final : public CInstKeyBase
{
public:
    static constexpr int16_t kTypeId = 211;
    CInstKeyUp(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    bool OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                 uint32_t keyFlags) override;
};
