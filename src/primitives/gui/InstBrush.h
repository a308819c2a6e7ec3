#pragma once
// The brush components: each turns its inputs into a paint tool holding one brush when it is
// triggered, answers that tool on its Paint Tool output, and stores it with the schematic, so
// a reloaded brush answers before any trigger.

#include "graph/Inst.h"
#include "primitives/gui/draw/PaintTool.h"

class CInstBrushBase : public CInst
{
public:
    CInstBrushBase(int16_t typeId, CInstCustom* parent, platform::PointF position);

    // The paint tool's record.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // The brush is built again from the inputs, then output 0 fires with the pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;

    // Replaced whole by each trigger and load; read by requests of any thread.
    CHeldPaintTool m_paintTool;

protected:
    // Makes the new brush in the (empty) paint tool.
    virtual void BuildBrush(int32_t passId, CPaintTool& tool) = 0;
};

// A solid brush of the colour.
class CInstBrushSolid final : public CInstBrushBase
{
public:
    static constexpr int16_t kTypeId = 351;
    CInstBrushSolid(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void BuildBrush(int32_t passId, CPaintTool& tool) override;
};

// A linear gradient over the area grown by 1/8 unit, at the angle; a solid brush of the start
// colour without an area of some width and height.
class CInstBrushLinearGradient final : public CInstBrushBase
{
public:
    static constexpr int16_t kTypeId = 352;
    CInstBrushLinearGradient(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void BuildBrush(int32_t passId, CPaintTool& tool) override;
};

// A path gradient over the ellipse (or, for a shape text holding "rect", the rectangle) in the
// area grown by 1/8 unit; a solid brush of the centre colour without an area.
class CInstBrushRadialGradient final : public CInstBrushBase
{
public:
    static constexpr int16_t kTypeId = 353;
    CInstBrushRadialGradient(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void BuildBrush(int32_t passId, CPaintTool& tool) override;
};

// A hatch of the style text; the background is transparent white when unlinked.
class CInstBrushHatch final : public CInstBrushBase
{
public:
    static constexpr int16_t kTypeId = 354;
    CInstBrushHatch(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void BuildBrush(int32_t passId, CPaintTool& tool) override;
};

// A texture of the bitmap; an empty paint tool without one.
class CInstBrushTexture final : public CInstBrushBase
{
public:
    static constexpr int16_t kTypeId = 369;
    CInstBrushTexture(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void BuildBrush(int32_t passId, CPaintTool& tool) override;
};
