#pragma once
// The value that Paint Tool connectors carry: one pen or one brush of five kinds, owned by the
// value, of which the drawing code makes copies scaled to a view's zoom and origin. Saved with
// the components that hold it, in a record of its own. Reading a tool, scaled copies included,
// changes nothing in it, so that threads that hold the same tool may read it at once.

#include "graph/PublishedValue.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Pen.h"
#include "script/RubyThreadEvent.h"

#include <cstdint>
#include <memory>

namespace platform
{
class Archive;
}

class CPaintTool
{
public:
    enum Kind : int32_t
    {
        kNone = 0,
        kPen = 1,
        kSolidBrush = 2,
        kLinearGradientBrush = 3, // a CPtLinearGradientBrush
        kPathGradientBrush = 4,   // a CPtPathGradientBrush
        kHatchBrush = 5,
        kTextureBrush = 6,
    };

    // Kind none, no pen, no brush.
    CPaintTool() = default;
    // Clones the source's pen (kind pen) or brush (the brush kinds) and copies the kind.
    CPaintTool(const CPaintTool& other);
    CPaintTool& operator=(const CPaintTool& other);
    ~CPaintTool() = default;

    // Frees the pen and the brush; the kind becomes none.
    void Release();
    // A new solid brush of the ARGB colour, kind solid brush.
    void FromColor(uint32_t argb);
    // Takes a pen (kind pen) or a brush of one of the brush kinds; the previous one is freed.
    // Linear and path gradients must be CPtLinearGradientBrush and CPtPathGradientBrush.
    void TakePen(std::unique_ptr<platform::Pen> pen);
    void TakeBrush(Kind kind, std::unique_ptr<platform::Brush> brush);

    // A script's Pen or brush object, or a colour; false (tool empty) when the script
    // drawing classes are not available.
    bool FromScriptObject(ScriptValue value);
    // A new script object holding a copy of the pen or brush (nil for an empty tool); false
    // when the script drawing classes are not available.
    bool ToScriptObject(ScriptValue& value) const;

    int32_t GetKind() const { return m_kind; }
    // The pen of a pen tool, the brush of a brush tool; none otherwise. Owned by the tool.
    platform::Pen* GetPen() const { return m_kind == kPen ? m_pen.get() : nullptr; }
    platform::Brush* GetBrush() const { return IsBrushKind(m_kind) ? m_brush.get() : nullptr; }
    // Copies for drawing a shape whose units become unit x zoom - origin on the device: the
    // pen's width and the gradients and textures follow the mapping. The caller owns the copy;
    // none for a tool of the other kind.
    std::unique_ptr<platform::Pen> MakeScaledPen(const platform::PointF& origin, float zoom) const;
    std::unique_ptr<platform::Brush> MakeScaledBrush(const platform::PointF& origin,
                                                     float zoom) const;

    // Reads the record (streams of version 166 and older carry a pen without kind field).
    void Load(platform::Archive& archive, uint16_t version);
    platform::Archive& Save(platform::Archive& archive) const;

    static bool IsBrushKind(int32_t kind) { return kind >= kSolidBrush && kind <= kTextureBrush; }

private:
    int32_t m_kind = kNone;
    std::unique_ptr<platform::Pen> m_pen;
    std::unique_ptr<platform::Brush> m_brush;
};

// The paint tool a component answers, which its triggers and its load replace whole: a
// request of any thread is answered the tool in place and keeps it until that thread asks
// again, so a paint draws with a tool that a block's trigger cannot free under it.
class CHeldPaintTool
{
public:
    CHeldPaintTool() { m_tool.Set(std::make_shared<CPaintTool>()); }

    // The tool in place; it stays for the calling thread until its next Read. Readers only
    // read it.
    CPaintTool* Read() { return m_tool.Read(); }
    // Puts a tool made aside in place.
    void Put(std::shared_ptr<CPaintTool> tool) { m_tool.Set(std::move(tool)); }

private:
    CPublishedValue<CPaintTool> m_tool;
};
