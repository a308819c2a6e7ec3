// CSchematicWnd: data dragged in from other programs. Files dragged over a component that
// takes files go to it in every run mode; otherwise, in the editing environment, dropped
// module files become modules, text files and text become text components and pictures
// become the toolbox's "Bitmap" module, each at the drop point as its own undo step.

#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/SchematicDropTarget.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstMultiLineEdit.h"

namespace
{

// The text component's size for dropped text, in schematic units.
constexpr platform::PointF kDroppedTextSize{70, 30};

bool HasDroppableData(const platform::DragData& data)
{
    return data.hasFiles || data.text.has_value() || data.bitmap != nullptr;
}

// Turns zoomed content pixels into schematic units: x = 300 at zoom 6 becomes 50. The zoom must
// not be zero.
platform::PointF DividedBy(platform::PointF point, float zoom)
{
    return {point.X / zoom, point.Y / zoom};
}

} // namespace

uint32_t CSchematicWnd::OnDataDragEnter(const platform::DragData& data, uint32_t keyState,
                                        platform::WindowPoint point)
{
    // The list is kept because OnDataDragLeave gets no data but still has to pass the files to the
    // component. It is filled before OnDataDragOver runs, since UpdateFileTarget sends this member
    // and not the list in the drag data.
    m_draggedFiles = data.hasFiles ? data.files : std::vector<std::string>();
    return OnDataDragOver(data, keyState, point);
}

uint32_t CSchematicWnd::OnDataDragOver(const platform::DragData& data, uint32_t keyState,
                                       platform::WindowPoint point)
{
    (void)keyState;
    UpdateFileTarget(data, m_canvas.ClientPointToContent(point));
    // An accepting component is asked about before the run mode, so it can take files even where
    // inserting into the schematic is not allowed.
    if (m_fileTargetAccepts)
        return platform::kDropEffectCopy;
    if (!IsEditingRunMode())
        return platform::kDropEffectNone;
    return HasDroppableData(data) ? platform::kDropEffectCopy : platform::kDropEffectNone;
}

void CSchematicWnd::OnDataDragLeave()
{
    if (m_fileTargetAccepts)
    {
        // The leave event brings no position, so the point sent to the component is where the
        // cursor is now.
        const platform::WindowPoint client =
            ScreenToClient(platform::WindowSystem::Get().GetCursorPos());
        const float zoom = m_canvas.GetZoom();
        m_fileTarget.SendDragLeave(DividedBy(m_canvas.ClientPointToContent(client), zoom), zoom,
                                   m_draggedFiles);
    }
    // Reset only after the message above, which needs both the target and the file list.
    m_fileTargetAccepts = false;
    m_fileTarget = CInstHandle();
    m_draggedFiles.clear();
}

bool CSchematicWnd::OnDataDrop(const platform::DragData& data, uint32_t effect,
                               platform::WindowPoint point)
{
    (void)effect;
    const platform::PointF content = m_canvas.ClientPointToContent(point);
    // The target is worked out again at the drop point, so the decision does not rest on the last
    // move.
    UpdateFileTarget(data, content);
    if (m_fileTargetAccepts)
    {
        const float zoom = m_canvas.GetZoom();
        // Once a component accepts the drag, its answer to the drop is final: if it returns false,
        // the files are not inserted into the schematic instead.
        const bool taken = m_fileTarget.SendDrop(DividedBy(content, zoom), zoom, m_draggedFiles);
        // The component is still marked as accepting here, so it gets a leave message after the
        // drop, and then the drag state is reset.
        OnDataDragLeave();
        return taken;
    }
    if (!IsEditingRunMode() || !HasDroppableData(data))
        return false;
    // The insert methods get the point in zoomed content pixels, undivided, while the messages to
    // a component carry schematic units.
    return InsertDroppedData(data, content);
}

void CSchematicWnd::UpdateFileTarget(const platform::DragData& data, platform::PointF content)
{
    const float zoom = m_canvas.GetZoom();
    const platform::PointF units = DividedBy(content, zoom);
    // A component can be a target only while the window has no child windows, the mouse is idle
    // and the data holds files. If one of these fails, the code below the block lets go of the old
    // target.
    if (GetChildren().empty() && m_mouseMode == kModeIdle && data.hasFiles)
    {
        // Without a module shown the canvas has no answer and the target stays.
        if (m_canvas.GetCurrentModule().IsNull())
            return;
        CInstHandle under;
        m_canvas.HitTestItem(content, under);
        // The old target hears of the leave only when the component under the pointer changes, and
        // only if it had accepted the drag.
        if (under.Get() != m_fileTarget.Get())
        {
            if (m_fileTargetAccepts)
                m_fileTarget.SendDragLeave(units, zoom, m_draggedFiles);
            m_fileTarget = under;
        }
        if (m_fileTarget.IsNull())
        {
            m_fileTargetAccepts = false;
            return;
        }
        // Sent on each update and not just on entry, so the component can change its answer as the
        // pointer moves across it.
        m_fileTargetAccepts = m_fileTarget.SendDragEnter(units, zoom, m_draggedFiles);
        return;
    }
    // The drag no longer suits a component, so one that had accepted it is told before it is
    // forgotten.
    if (m_fileTargetAccepts)
        m_fileTarget.SendDragLeave(units, zoom, m_draggedFiles);
    m_fileTargetAccepts = false;
    m_fileTarget = CInstHandle();
}

bool CSchematicWnd::InsertDroppedText(const std::string& text, platform::PointF point)
{
    const CInstHandle made = m_canvas.CreateComponent(point, CInstMultiLineEdit::kTypeId);
    // The cast gives null both for a component of another type and for an empty handle, so a
    // failed creation ends here too.
    auto* edit = dynamic_cast<CInstMultiLineEdit*>(made.Get());
    if (edit == nullptr)
        return false;
    // The present state is copied and only its text replaced, which keeps the component's other
    // settings. Text and size are set before AddItems, so they belong to the inserted item and are
    // not edits of their own.
    CMultiLineStateData state = edit->GetState();
    state.text = text;
    edit->SetData(&state);
    made.ResizeBody(kDroppedTextSize);
    AddItems({made});
    return true;
}

bool CSchematicWnd::InsertDroppedData(const platform::DragData& data, platform::PointF point)
{
    // Files come before text and text before a bitmap. Once the data has files, the other kinds
    // are not tried, even if no file could be used.
    if (data.hasFiles)
    {
        bool inserted = false;
        for (const std::string& file : data.files)
        {
            std::string name = GetPathFileName(file);
            // Lowered before the comparisons, so "Photo.PNG" counts as a picture. Files with other
            // extensions are skipped without ending the loop.
            const std::string extension = LowerAscii(SplitFileExtension(name));
            // With |= the insert call runs whatever came before it, and one success makes the
            // whole drop succeed. The files of one drop share the same point.
            if (extension == ".hom" || extension == ".vqo")
                inserted |= InsertDroppedModuleFile(file, point);
            else if (extension == ".txt")
            {
                std::string text;
                if (ReadTextFile(file, text))
                    inserted |= InsertDroppedText(text, point);
            }
            else if (extension == ".bmp" || extension == ".gif" || extension == ".png" ||
                     extension == ".jpg" || extension == ".jpeg")
                inserted |= InsertDroppedPicture(&file, nullptr, point);
        }
        return inserted;
    }
    if (data.text.has_value())
    {
        // The text ends at its first zero byte within the bytes handed over; no characters at
        // all still make a text component.
        const std::string& bytes = *data.text;
        // Without a zero byte find gives npos, and substr then takes the whole text.
        return InsertDroppedText(bytes.substr(0, bytes.find('\0')), point);
    }
    if (data.bitmap != nullptr)
        return InsertDroppedPicture(nullptr, data.bitmap.get(), point);
    return false;
}

bool CSchematicWnd::InsertDroppedModuleFile(const std::string& path, platform::PointF point)
{
    CModule entry;
    entry.Load(path);
    const CInstHandle made = m_canvas.CreateLibraryModule(point, &entry);
    if (made.IsNull())
        return false;
    made.RefreshInputs();
    AddItems({made});
    return true;
}

// The picture comes from the file when a path is given, otherwise from the bitmap, which must then
// not be null because it is dereferenced.
bool CSchematicWnd::InsertDroppedPicture(const std::string* path, const platform::Bitmap* bitmap,
                                         platform::PointF point)
{
    CGOToolboxItem* item = m_toolbox != nullptr ? m_toolbox->FindItemByName("Bitmap") : nullptr;
    // Checked before anything is created, so without a toolbox or its "Bitmap" item there is
    // nothing to undo.
    if (item == nullptr || item->GetModule() == nullptr)
        return false;
    const CInstHandle made = m_canvas.CreateLibraryModule(point, item->GetModule());
    auto* module = dynamic_cast<CInstCustom*>(made.Get());
    if (module == nullptr)
        return false;
    auto* property =
        dynamic_cast<CInstBitmapFile*>(module->FindComponentByType(CInstBitmapFile::kTypeId));
    // Stays null when the module holds no bitmap component. SizeModuleToPicture refuses a null
    // picture, so that case and a failed load share the clean-up below.
    const platform::Bitmap* picture = nullptr;
    if (property != nullptr)
        picture = path != nullptr ? property->LoadPictureFile(*path)
                                  : property->TakePicture(*bitmap);
    if (!SizeModuleToPicture(made, picture))
    {
        // Taken out of its module first: deleting a component leaves its module's list alone.
        made.RemoveFromModule();
        made.DeleteInst();
        return false;
    }
    AddItems({made});
    return true;
}

// Returns false, leaving the module's size alone, for a missing picture or one without area.
bool CSchematicWnd::SizeModuleToPicture(const CInstHandle& module, const platform::Bitmap* picture)
{
    if (picture == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return false;
    // Eight pixels make one unit. A picture of 1024 x 512 gives 128 x 64, which the width limit
    // halves to 64 x 32, so the body becomes 70 x 34.
    float width = float(picture->GetWidth()) * 0.125f;
    float height = float(picture->GetHeight()) * 0.125f;
    if (width > 64)
    {
        height *= 64 / width;
        width = 64;
    }
    // Tested on the height already scaled above. This step can only shrink the width, so the limit
    // of 64 still holds: 800 x 800 gives 100 x 100, then 64 x 64, then 43 x 43.
    if (height > 43)
    {
        width *= 43 / height;
        height = 43;
    }
    module.ResizeBody({width + 6, height + 2});
    return true;
}
