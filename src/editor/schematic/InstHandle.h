#pragma once
// The editor's null-safe handle of one component. Every operation checks the handle first: on
// the null handle (and on a component of the wrong kind) a query answers false, 0, an empty
// text, an empty list, a zero rectangle or a null handle, and an edit does nothing. The handle
// does not own its component and does not keep it alive.
//
// Connector numbers: a component's connectors form one sequence, inputs first: 0 to I - 1 are
// the inputs, I to I + O - 1 the outputs. An input index counts inputs only.
//
// Edits neither repaint nor record undo steps; their callers do both. Each edit either returns
// what it took away (a removed connector, a removed component) or has an exact counterpart, so
// that undo actions can do and undo with it.
//
// Child-index paths name a component by position: the index of the component in its module,
// then the index of that module in its parent, and so on up to a base module (innermost level
// first). Below a module, 0 to n - 1 are the positions in its component list and n to n + 4
// its hidden hook-up parts. A path runs through the host of an embedded property control
// without an element of its own.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
class CLink;
class CLinkHandle;
class CMouseTarget;
class CSynth;

namespace platform
{
class Archive;
}

class CInstHandle
{
public:
    CInstHandle() = default;
    explicit CInstHandle(CInst* component) : m_component(component) {}

    CInst* Get() const { return m_component; }
    bool IsNull() const { return m_component == nullptr; }
    // Two handles name the same component when their pointers are equal.
    bool IsSame(const CInstHandle& other) const { return m_component == other.m_component; }
    bool operator==(const CInstHandle& other) const { return IsSame(other); }

    // Kind and type tests -------------------------------------------------------------------
    bool IsModule() const;
    bool IsCustom() const;
    bool IsProperty() const;
    bool IsInPropertyPanel() const;
    bool IsAllEdit() const;
    bool IsSpareKind() const;
    bool HasBodyControl() const;
    // The 16-bit type id of the component's descriptor; 0 without one.
    int16_t GetTypeId() const;
    CInstHandle GetParent() const;
    // The component is listed in its module's content (not taken out of it).
    bool IsInModule() const;
    // Type id 401, 402 or 419; 401 or 419; 401 only; 419 only.
    bool IsWireless() const;
    bool IsWirelessSender() const;
    bool IsWirelessOut() const;
    bool IsGrandparentWirelessOut() const;

    // Connectors (numbers in the one sequence, inputs first) ----------------------------------
    int GetInputCount() const;
    int GetOutputCount() const;
    int GetConnectorCount() const;
    bool IsValidInputIndex(int index) const;
    // I <= number < I + O.
    bool IsValidOutputIndex(int number) const;
    CConnectorBase* GetConnector(int number) const;
    int GetInputType(int index) const;
    int GetOutputType(int number) const;
    int GetConnectorType(int number) const;
    // The data types the connector may take.
    std::vector<int> GetConnectorTypes(int number) const;
    bool CanChangeConnectorType(int number) const;
    bool CanEditConnector(int number) const;
    bool HasEditableConnector() const;
    // Whether the connector has a neighbour above (up) or below within its side.
    bool CanMoveConnector(int number, bool up) const;
    // A module's connector is named by its pin: the pin's connector text, else its label.
    std::string GetConnectorName(int number) const;
    std::string GetConnectorDisplayName(int number) const;
    platform::PointF GetConnectorPosition(int number, float scale) const;
    platform::RectF GetConnectorRect(int number, float scale) const;
    // The connector under a point in view pixels: the first in number order whose rectangle
    // holds it, -1 when that one is "Invisible" (type 41) or none does.
    int GetConnectorIndexAt(platform::PointF point, float scale) const;
    CConnectorBase* GetConnectorAt(platform::PointF point, float scale) const;

    // Links -----------------------------------------------------------------------------------
    bool IsInputLinked(int index) const;
    // The position, taken as unsigned, lies below the connector's link count.
    bool HasLink(int number, int position) const;
    std::vector<CLink*> GetConnectorLinks(int number) const;
    // The last link in the input's link order; null without one.
    CLink* GetNewestInputLink(int index) const;
    // With inputs: every link of every input in link order; then with outputs every link of
    // every output, leaving out (when inputs are listed too) the links into this component.
    std::vector<CLinkHandle> GetLinks(bool withInputs, bool withOutputs) const;
    // The first link of the input, in link order, that comes from the source's connector.
    CLink* FindLinkFrom(int index, const CInstHandle& source, int sourceNumber) const;
    // Its position in the input's link order; -1 for none.
    int GetLinkPosition(int index, const CInstHandle& source, int sourceNumber) const;

    // Texts -----------------------------------------------------------------------------------
    std::string GetLabel() const;
    // The component's name (CInst::GetName), which the user's label does not change.
    std::string GetName() const;
    std::string GetHelpText() const;
    // A module pin: the label, "\n" and its connector text ("<0>": only the label and "\n");
    // every other component its label.
    std::string GetCaption() const;
    // The labels from the outermost module down to the component, separated by "\"; an empty
    // label of an enclosing module reads "[noname]", the component's own is used as it is.
    std::string GetLabelPath() const;
    // The tooltip text: title, and the body on a line of its own when there is one.
    std::string GetDescription() const;

    // Geometry and hit tests (view pixels at the scale; edges left and top inside) --------------
    // CInst::GetRect at zoom 1, each value rounded to whole units, times the scale.
    platform::RectF GetRect(float scale) const;
    platform::RectF GetPanelArea(float scale) const;
    // The label's box, as wide as the label's text needs.
    platform::RectF GetLabelArea(const platform::Graphics& graphics, float scale) const;
    // Label and panel hits count only in the editing run mode.
    bool HitTestLabel(const platform::Graphics& graphics, platform::PointF point,
                      float scale) const;
    bool HitTestPanel(platform::PointF point, float scale) const;
    bool HitTestPropertiesButton(platform::PointF point, float scale) const;
    // The properties button of a module that has a properties panel; empty otherwise.
    platform::RectF GetPropertiesButtonRect(float scale) const;
    bool HitTestResizeHandle(platform::PointF point, float scale) const;
    CMouseTarget* GetMouseTargetAt(platform::PointF point, float scale) const;
    // CInst::Draw with the world moved by minus the offset, smoothed.
    void DrawAt(platform::Graphics& graphics, platform::PointF offset, float zoom,
                const platform::RectF* clip, uint32_t flags) const;

    // Front-panel items (the panel areas the component's first output feeds, grid units) --------
    bool HitTestGuiItems(platform::PointF point) const;
    platform::RectF GetGuiItemsBounds() const;
    bool IsShownInView(const CInstHandle& view) const;
    bool HasSeveralGuiItems() const;

    // Module queries (false, 0 or null for every other component) ------------------------------
    bool HasPanelView() const;
    bool HasPanelGuis() const;
    bool HasPropertiesGui() const;
    bool IsPropertiesView() const;
    bool ShowsNoPanel() const;
    // True also without a panel view.
    bool DrawsPanelFrame() const;
    bool HasPanelEdgeFlag(uint8_t bits) const;
    bool UsesAutoGui() const;
    bool UsesAutoProperties() const;
    bool HasAutoGui() const;
    bool HasAutoProperties() const;
    // The parts of an enabled automatic panel.
    CInstHandle GetAutoGui() const;
    CInstHandle GetAutoGuiWirelessIn() const;
    CInstHandle GetAutoGuiWirelessOut() const;
    CInstHandle GetAutoPropertiesGui() const;
    CInstHandle GetAutoPropertiesWirelessOut() const;
    bool HasOnlyAudioMidiPins() const;
    bool HasGrandparentWirelessOut() const;
    bool IsShownInParent() const;
    bool IsPropertiesPinned() const;
    // False only for a module in panel edit mode that has a panel view.
    bool IsPanelFixed() const;
    // The module's view zoom; 8 for everything else.
    float GetZoom() const;
    platform::PointF GetViewOrigin() const;

    // Sync ids (module only) -------------------------------------------------------------------
    int GetSyncId() const;
    // Modules of the engine that carry the id (1 without engine); 0 for no id.
    int GetSyncCount() const;
    // Another module of the engine carries the id.
    bool IsSynced() const;
    bool IsSyncedWith(const CInstHandle& other) const;
    // Another module below the first module of the list carries the id.
    bool SharesSyncIdWithin(const std::vector<CInstHandle>& items) const;
    // The component itself when it is a synced module, else the nearest synced module around it.
    CInstHandle FindSyncedModule() const;
    // Both are modules of identical structure: components (position, label, connector counts,
    // type and code texts, sub-modules recursively) and links (ends, indices, link orders).
    bool CanSyncWith(const CInstHandle& other) const;

    // Wireless partners: the outs feeding a wireless in, the ins a wireless out feeds. Stepping
    // cycles the component itself, then each partner in order.
    CInstHandle NextWirelessPartner(const CInstHandle& current) const;
    CInstHandle PreviousWirelessPartner(const CInstHandle& current) const;
    // 0 for the component itself, 1 + the partner's index for a partner, -1 otherwise.
    int GetWirelessPartnerPosition(const CInstHandle& current, int& count, bool& receiver) const;

    // Mouse forwarding: the point in view pixels goes to the component in grid units (divided
    // by the zoom); the result is the handled flag the component left in the record.
    bool SendLeftPress(platform::PointF point, float zoom) const;
    bool SendLeftRelease(platform::PointF point, float zoom) const;
    bool SendCapturedRelease(platform::PointF point, float zoom) const;
    bool SendHoverMove(platform::PointF point, float zoom) const;
    bool SendCapturedMove(platform::PointF point, float zoom) const;
    bool SendRightPress(platform::PointF point, float zoom) const;
    bool SendRightRelease(platform::PointF point, float zoom) const;
    bool SendLeftDoubleClick(platform::PointF point, float zoom) const;
    bool SendRightDoubleClick(platform::PointF point, float zoom) const;
    bool SendWheel(platform::PointF point, float zoom, float notches) const;
    bool SendCapturedWheel(platform::PointF point, float zoom, float notches) const;
    bool SendDragEnter(platform::PointF point, float zoom,
                       const std::vector<std::string>& files) const;
    bool SendDragLeave(platform::PointF point, float zoom,
                       const std::vector<std::string>& files) const;
    bool SendDrop(platform::PointF point, float zoom, const std::vector<std::string>& files) const;

    // Connector edits ---------------------------------------------------------------------------
    // A new input after input index (-1: in front of all), typed like that input (String when
    // there is none); null for an invalid index.
    CConnectorIn* InsertInput(int index) const;
    // A new output after the output of that number (-2: in front of all).
    CConnectorOut* InsertOutput(int number) const;
    // Takes the connector out with its links, which leave the far ends and the module's link
    // list; the caller owns it until it is put back or deleted.
    CConnectorIn* RemoveInput(int index) const;
    // The output of that number (-1: the first output).
    CConnectorOut* RemoveOutput(int number) const;
    // Puts a removed connector back at its index (appended past the end) with its links.
    void ReinsertInput(CConnectorIn* input) const;
    void ReinsertOutput(CConnectorOut* output) const;
    void MoveConnector(int number, bool up) const;
    // A module's connector is renamed through its pin's label.
    void RenameConnector(int number, const std::string& text) const;
    void SetConnectorType(int number, int type) const;

    // Link edits -----------------------------------------------------------------------------
    // A link in this component's module from output number to the target's input index, at
    // the positions in both link orders (below 0: last); null for an invalid argument.
    CLink* LinkTo(int number, const CInstHandle& target, int targetIndex, bool notify,
                  int outPosition, int inPosition) const;
    // Moves a link of the input within its link order (-1 as from: the last link; -1 as to:
    // to the end); true when done or when from equals to.
    bool MoveLink(int index, int from, int to) const;
    // Moves the input end of the input's newest link to the target's input.
    bool MoveLastLinkTo(int index, const CInstHandle& target, int targetIndex) const;

    // Component edits ---------------------------------------------------------------------------
    void SetLabel(const std::string& text) const;
    bool MoveBy(platform::PointF offset) const;
    bool ResizeBody(platform::PointF size) const;
    void ApplyPropertyEdit() const;
    void RefreshPropertyItem() const;
    // CInst::UpdateAll with the engine's refreshing flag set; returns the engine.
    CSynth* RefreshInputs() const;
    // A copy of the component in the module, made with the engine's clone counter raised.
    CInstHandle CloneInto(const CInstHandle& module) const;
    // Takes the component out of its module without deleting it; it keeps its parent and
    // index, and the module's box fits the remaining pins.
    void RemoveFromModule() const;
    // Puts a component taken out by RemoveFromModule back at its index.
    void ReinsertIntoModule() const;
    // The module holding the component orders its pins and resolves their types again.
    void RefreshParentPins() const;
    // Deletes the component with the engine's deleting flag set; a script component is
    // detached and left to its script object instead.
    void DeleteInst() const;
    // Makes the module the one the schematic view shows.
    bool ShowInside() const;

    // Module panels and view state ---------------------------------------------------------------
    void ToggleFrontPanel() const;
    void TogglePropertyPanel() const;
    // The panel view's area becomes the rectangle in view pixels divided by the zoom.
    void ResizeFrontPanel(const platform::RectF& rect, float zoom) const;
    // Switches the view shown in the parent between the properties view and the panel view.
    void TogglePanelView() const;
    // Unpins and switches the properties view off or on.
    void RefreshPanelView() const;
    void SetPropertiesPinned(bool pinned) const;
    void TogglePanelEdit() const;
    void SetShownInParent(bool shown) const;
    // At least 1.
    void SetZoom(float zoom) const;
    void SetViewOrigin(platform::PointF origin) const;
    void HideSyncMark() const;
    void ShowSyncMark() const;
    void SetSync(int16_t id) const;
    // A fresh sync id for a module without one, when it has an engine.
    void EnsureSyncId() const;

    // Properties and wireless links ------------------------------------------------------------
    void RefreshProperties() const;
    void RelinkPropertiesWireless() const;
    void UnlinkPropertiesWireless() const;
    void RelinkWireless() const;
    void RelinkWirelessPartners(int type) const;
    void RelinkWirelessAfterTypeChange() const;
    void RelinkWirelessWithText(const std::string& text) const;
    void RetriggerWirelessIn() const;
    void RetriggerWirelessOut() const;

    // Child-index paths ------------------------------------------------------------------------
    // The path of the component below the base module as stored in files: true and the path
    // in the vector (empty for the base module itself); false when the base module cannot be
    // reached or, while the base module's engine exports, the component lies in a module left
    // out of the export.
    bool GetPathForSave(const CInstHandle& base, std::vector<int32_t>& path) const;
    // Finds the component that a stored path names below the base module and stores it in this
    // handle: the array holds the count N in element 0 and the N elements after it. Without the
    // create flag it never makes a property control; with it a control that a path runs
    // through is made. False (and this handle unchanged) when the path leads nowhere.
    bool ResolvePath(const CInstHandle& base, const std::vector<int32_t>* path, bool create);
    // The component at the same path below the target base as this one is below the source
    // base; null handle when there is none.
    CInstHandle FindCounterpart(const CInstHandle& sourceBase, const CInstHandle& targetBase) const;
    // True when the outermost module above the component is hosted by a property component;
    // that host's keep flag is set then.
    bool IsInEmbeddedModule() const;
    // Sets the keep flag of the property control that the component lies in, if any, so that
    // the control module stays when its control is rebuilt and edits naming its parts hold.
    void FlagRootPanelPin() const { IsInEmbeddedModule(); }

    // The stored form: an unsigned 32-bit count N, then N signed 32-bit elements. Loading gives
    // the array for ResolvePath (element 0 the count); a count the stream cannot hold raises
    // "File corrupted!".
    static void SavePath(platform::Archive& archive, const std::vector<int32_t>& path);
    static std::vector<int32_t> LoadPath(platform::Archive& archive);

    // Members, in order.
    CInst* m_component = nullptr;
    // Cleared in every handle made or returned here; carried along by copies. The canvas uses
    // it as the flash mark of a selected item.
    uint8_t m_flags = 0;

private:
    // The component as a module; null for everything else.
    CInstCustom* AsModule() const;
    bool Send(int32_t kind, platform::PointF point, float zoom, float wheel,
              const std::vector<std::string>* files) const;
};

// The index of the first handle naming the same component; -1 for none.
int IndexOfHandle(const CInstHandle& handle, const std::vector<CInstHandle>& handles);
// Sort order: by the x of the rectangle at scale 1, then by its y.
bool InstHandleLessByPosition(const CInstHandle& a, const CInstHandle& b);
