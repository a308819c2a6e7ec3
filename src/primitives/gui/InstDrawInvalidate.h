#pragma once
// View-chain components that ask for a repaint when triggered: of the whole view
// (CInstDrawInvalidate) or of an area (CInstDrawInvalidateArea). With the immediate flag the
// repaint is asked for at once; otherwise a request made while a host event is delivered
// waits for the next 10 ms tick (CInstDrawRedraw), so that a burst costs one repaint.

#include "engine/InstDrawRedraw.h"
#include "primitives/gui/InstViewBase.h"

// The component graph's half and the ticker's half of a repaint component, and its immediate
// flag, read from the Boolean input after a load, when that input is triggered and when its
// links change.
class CInstDrawRedrawView : public CInstViewBase, public CInstDrawRedraw
{
public:
    CInstDrawRedrawView(int16_t typeId, CInstCustom* parent, platform::PointF position,
                        int triggerInput);
    ~CInstDrawRedrawView() override;

    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void OnInputUnlinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // Under the engine's drawing lock (none without an engine), with a fresh pass id. On a
    // thread other than the GUI thread, when the GUI lock or the drawing lock is busy, it is
    // left pending for the next tick.
    void Redraw() final;
    // The area form stays visible beside the pass-id form below.
    using CInst::Invalidate;

    bool IsImmediate() const { return m_immediate; }

protected:
    // The request sent up through input 0.
    virtual void Invalidate(int32_t passId) = 0;
    // A trigger on the trigger input that is not carried out at once.
    virtual void OnDeferrableTrigger(int32_t passId);

    const int m_triggerInput;

private:
    void ReadImmediate(int32_t passId);

    bool m_immediate = false;
};

class CInstDrawInvalidate : public CInstDrawRedrawView
{
public:
    static constexpr int16_t kTypeId = 132;
    CInstDrawInvalidate(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawInvalidate(CInstCustom* parent, platform::PointF position)
        : CInstDrawInvalidate(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    void Invalidate(int32_t passId) override;
};

class CInstDrawInvalidateArea : public CInstDrawRedrawView
{
public:
    static constexpr int16_t kTypeId = 131;
    CInstDrawInvalidateArea(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawInvalidateArea(CInstCustom* parent, platform::PointF position)
        : CInstDrawInvalidateArea(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    // The area of input 1 (joined with one remembered while repaints were put off), else the
    // area sent last.
    void Invalidate(int32_t passId) override;
    // Ignored while a repaint is pending; otherwise the area is remembered when the repaint
    // will be put off, so that a later trigger with another area still repaints this one.
    void OnDeferrableTrigger(int32_t passId) override;

private:
    platform::RectF m_area{0, 0, 0, 0};
    platform::RectF m_remembered{0, 0, 0, 0};
    bool m_hasRemembered = false;
};
