#pragma once
// The module panel component: placed inside a module it gives the module a front panel (type
// id 1191) or a property panel (type id 1192). It fixes where the panel lies in the parent's
// panel and the module's body size while the panel shows; it carries the parent's draw, mouse
// and collection messages from its View input into the module, clipped and moved to the
// panel's own coordinates, through its View output; and it answers the requests coming back
// upstream (view area, native control area, repaint, mouse capture) in the parent's
// coordinates.
//
// Geometry is in grid units. The panel area is (panel x, panel y, view width, view height);
// the view rectangle is where the panel sits inside the module's body, relative to the module.

#include "engine/GuiThreadHandOver.h"
#include "graph/Inst.h"
#include "graph/SchematicControlArea.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/RectEdgeBool.h"

#include <memory>

constexpr int16_t kTypeIdModuleGuiPanel = 1191;
constexpr int16_t kTypeIdModuleGuiProperties = 1192;
// The label of the wireless link that carries the property panel's view.
constexpr char kPropertiesBusLabel[] = "Properties";

class CInstWirelessIn;

class CInstModuleGui : public CInst
{
public:
    // With registration and a module, the module adds the GUI to its GUI list.
    CInstModuleGui(int16_t typeId, CInstCustom* module, platform::PointF position,
                   bool registerWithModule);
    // Leaves the module's GUI list.
    ~CInstModuleGui() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    // A mouse event on the module's body; positions relative to the module's parent.
    void OnMouse(CMouseEventInfo& event) override;
    bool HitTestPanel(platform::PointF point, float zoom) override;
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                             int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
    // A module GUI hosts the views below it.
    CInst* R2L_GetView(int32_t passId, int index) override;

    // Operations of the module GUI.
    virtual bool IsPropertiesKind();
    // Input 1's value when it is linked; otherwise the mouse-move default.
    virtual bool WantsMouseMoves();
    // Always for the properties kind; otherwise the negation of input 2.
    virtual bool HasBodyBackground();
    virtual bool IsOutputUnlinked();
    // The items the output reaches; true when there are any.
    virtual bool CollectGuiItems(std::vector<CGuiItemHandle>& items);
    // The wireless ins linked to the one wireless out that the output reaches (stored in out);
    // true when there are any.
    virtual bool CollectWirelessIns(std::vector<CInstWirelessIn*>& ins, CInstWirelessOut*& out);
    // Stores the rectangle rounded to whole units (halves to even) and clamps it to the body;
    // with notify the fit edges follow and the views below hear of the change.
    virtual void SetViewRect(const platform::RectF& rect, bool notify);
    // Fits the view rectangle to the body after the body size or the background changed.
    virtual void UpdateLayout();

    // Preview of the panel in the module's body ------------------------------------------------
    // Flags of the panel drawing: low four bits 2 prefer an existing first bitmap, else the
    // second; 0x100 renders again even at the same size.
    static constexpr uint32_t kPreviewFlagsMask = 0xF;
    static constexpr uint32_t kPreviewSecondBitmap = 2;
    static constexpr uint32_t kPreviewForceRender = 0x100;
    // Draws the panel, rendered into a preview bitmap, at the position (grid units) with the
    // size of the view rectangle. The clip (pixels, relative to the panel's corner) limits the
    // part drawn. In the plug-in's run modes a preview of a module outside the shown one is
    // freed after drawing.
    virtual void DrawPanelPreview(platform::PointF position, platform::Graphics* graphics,
                                  float zoom, const platform::RectF* clip, uint32_t flags);
    // The bitmap of the slot the flags choose, holding the panel rendered at the size (whole
    // pixels) within the clip; a kept bitmap of that size is returned as it is unless forced.
    platform::Bitmap* RenderPanelBitmap(float zoom, int32_t width, int32_t height,
                                        const platform::RectF& clip, uint32_t flags);
    // Frees both preview bitmaps.
    void ClearPreviewCache();
    const platform::Bitmap* GetPreviewBitmap(int slot) const { return m_previews[slot].get(); }

    // All zero without a module.
    platform::RectF GetPanelArea();
    // The panel moved or resized in the parent's panel; false when nothing changed.
    bool SetPanelArea(bool captureAnchor, const platform::RectF& area);
    void SetEdgeFlags(bool refresh, uint8_t bits, bool on);
    bool TestEdgeFlags(uint8_t bits) const { return m_anchorEdges.Test(bits); }
    void ClampViewRect();
    void UpdateFitFlags();
    // Takes the panel's offset from the bottom-right corner of the parent's view area.
    void CaptureAnchor();
    // Where the mouse is for a point relative to the panel, asked of the views below.
    CMouseTarget* GetMousePositionInfoAt(platform::PointF point);

    const platform::RectF& GetViewRect() const { return m_viewRect; }
    float GetBodyWidth() const { return m_bodyWidth; }
    float GetBodyHeight() const { return m_bodyHeight; }
    void SetBodySize(float width, float height)
    {
        m_bodyWidth = width;
        m_bodyHeight = height;
    }
    platform::PointF GetPanelPosition() const { return {m_panelX, m_panelY}; }
    void SetPanelPosition(platform::PointF position)
    {
        m_panelX = position.X;
        m_panelY = position.Y;
    }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    CLink* GetCaptureLink() const { return m_captureLink; }
    void SetMouseMoveDefault(bool on) { m_mouseMoveDefault = on; }
    bool GetMouseMoveDefault() const { return m_mouseMoveDefault; }
    uint8_t GetFitEdges() const { return m_fitEdges.m_edges; }
    uint8_t GetAnchorEdges() const { return m_anchorEdges.m_edges; }
    // Null until captured or loaded.
    const platform::RectF* GetAnchor() const { return m_anchor.get(); }
    // Makes the anchor when missing.
    void SetAnchor(const platform::RectF& anchor);
    CSchematicControlArea& GetControlArea() { return m_controlArea; }

protected:
    // The geometry belongs to the GUI thread, whose paints read it without the audio mutex:
    // triggers of other threads that change it reach it there.
    CGuiThreadHandOver m_handOver;

private:
    struct Margins
    {
        float left;
        float top;
        float right;
        float bottom;
    };
    Margins GetMargins();
    bool IsCurrentGuiOfModule();
    // The parent's view area, asked through input 0; null when it does not answer.
    platform::RectF* GetParentViewArea();
    // Output 0 tells the views below that the view area changed, when the engine wants it.
    void NotifyViewAreaChanged();

    int32_t m_lastMessagePassId = -1;
    platform::RectF m_viewArea;
    CSchematicControlArea m_controlArea;
    float m_bodyWidth;
    float m_bodyHeight;
    bool m_visible = true;
    // The link through which the mouse capture was last set; not owned.
    CLink* m_captureLink = nullptr;
    bool m_mouseMoveDefault = false;
    // Sides of the view rectangle that stay on the body's margins when the body changes size.
    platform::RectEdgeBool m_fitEdges{platform::RectEdgeBool::kAll};
    // Sides of the panel that keep their distance to the right or bottom of the parent's view.
    platform::RectEdgeBool m_anchorEdges{0};
    bool m_backgroundInput = false;
    platform::RectF m_viewRect{1, 1, 2, 1};
    std::unique_ptr<platform::RectF> m_anchor;
    float m_panelX = 0;
    float m_panelY = 0;
    // Cached renderings of the panel: the first and the second preview bitmap.
    std::unique_ptr<platform::Bitmap> m_previews[2];
};
