#pragma once
// One argument of a script call: a connector value, typed by its connector data type code,
// filled on any thread and turned into a script value on the interpreter thread. Values that
// live elsewhere (areas, colours, arrays, paint tools, bitmaps, fonts, formats) are borrowed:
// the record must be converted while they live, which the waiting cross-thread call ensures.

#include "engine/MidiMessage.h"
#include "platform/draw/Geometry.h"
#include "script/RubyThreadEvent.h"
#include "script/classes/ScriptFrameBlock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CConnectorIn;

class CScriptArg
{
public:
    // Connector data type codes that the record carries, and the connector reference.
    enum Type : int32_t
    {
        kNone = 0,
        kString = 1,
        kFloat = 2,
        kInt = 3,
        kMidi = 4,
        kArea = 8,
        kTrigger = 9,
        kColour = 13,
        kPaintTool = 14,
        kBoolean = 15,
        kBitmap = 16,
        kFont = 17,
        kStringFormat = 18,
        kFloatArray = 23,
        kIntArray = 24,
        kPointArray = 29,
        kStringArray = 33,
        kValue = 51,
        kPoint = 52,
        kConnector = 1999,
    };

    CScriptArg() = default;
    // A record holding one value of these plain types.
    static CScriptArg OfInt(int32_t value);
    static CScriptArg OfFloat(float value);
    static CScriptArg OfString(const std::string& text);
    // The input's value for the pass, read by its data type; types that carry no value here
    // make the record empty.
    CScriptArg(CConnectorIn* input, int32_t passId);
    CScriptArg(const CScriptArg& other) { Assign(other); }
    CScriptArg& operator=(const CScriptArg& other);
    void Assign(const CScriptArg& other);

    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetString(const std::string& text);
    void SetConnector(int32_t index, const std::string& name);
    void SetMidi(const CMidiMessage& message);
    void SetPoint(const platform::PointF& point);
    void SetValue(ScriptValue value);
    // A block of samples, and the block that continues it when there is one, that become a new
    // Frame for the script.
    void SetFrameBlock(const CFrameBlockRef& block, const CFrameBlockRef& tail = {});
    // Borrows a value of one of the pointer types (area, colour, arrays...).
    void SetBorrowed(Type type, const void* value);
    // A script method's result: false and true a Boolean, a Float a Float, a String a String,
    // an Integer that fits 32 bits an Int; anything else leaves the record as it is.
    // Interpreter thread.
    void SetFromScriptResult(ScriptValue result);

    // The script value for the record. Interpreter thread.
    ScriptValue ToScriptValue() const;

    Type GetType() const { return m_type; }
    // The value of an Int or the index of a connector reference; 0 otherwise.
    int32_t GetInt() const;
    float GetFloat() const { return m_type == kFloat ? m_float : 0.0f; }
    bool GetBool() const { return m_type == kBoolean && m_bool; }
    // The text of a String; empty otherwise.
    std::string GetString() const;

private:
    void Clear(Type type);

    Type m_type = kNone;
    union
    {
        float m_float;
        int32_t m_int;
        bool m_bool;
        ScriptValue m_value;
        const void* m_borrowed = nullptr;
    };
    std::string m_text;
    std::unique_ptr<CMidiMessage> m_midi;
    std::optional<platform::PointF> m_point;
    CFrameBlockRef m_frameBlock;
    CFrameBlockRef m_frameTail;
};
