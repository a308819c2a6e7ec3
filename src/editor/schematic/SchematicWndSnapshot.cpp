// CSchematicWnd: snapshots of the selection. The picture is copied out of the view buffer, so
// it holds only what the window shows; it goes to the clipboard and, when asked, into a PNG
// file in the "Clippings" folder of the user's documents.

#include "editor/schematic/SchematicWnd.h"

#include "engine/OutsidePass.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageEncoders.h"
#include "platform/draw/RectI.h"
#include "platform/sys/GuiPass.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <cmath>
#include <fstream>

namespace
{

// The margin round the picture, in grid units.
constexpr int32_t kSnapshotMarginUnits = 4;

std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The picture as a PNG file; a failing save is not reported.
void SavePng(const platform::Bitmap& picture, const std::string& path)
{
    platform::ImageEncoderClsid clsid;
    std::vector<uint8_t> bytes;
    if (platform::FindImageEncoderClsid("image/png", &clsid) < 0 ||
        !platform::EncodeImage(picture, clsid, bytes))
        return;
    std::ofstream file(NativePath(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

void CSchematicWnd::TakeSnapshot()
{
    if (m_canvas.GetSelection().empty())
        return;
    const bool wide = !platform::IsKeyDown(platform::kVkControl);
    const bool keepSelection = platform::IsKeyDown('X') || platform::IsKeyDown('D');
    const bool save = platform::IsKeyDown('D') || platform::IsKeyDown('F');
    platform::RectF area;
    if (keepSelection)
        area = m_canvas.ContentRectToClient(m_canvas.GetSelectionRedrawRect(wide));
    else
    {
        area = m_canvas.ContentRectToClient(m_canvas.GetSelectionBounds(wide, true, wide));
        // The picture shows the items without their selection marks.
        DeselectAll();
        RedrawAll(false);
    }
    // Whole grid units, then the margin.
    const float zoom = m_canvas.GetZoom();
    const auto snap = [zoom](float value) { return int32_t(std::round(value / zoom) * zoom); };
    const int32_t margin = kSnapshotMarginUnits * int32_t(zoom);
    const platform::Rect rect{snap(area.X) - margin, snap(area.Y) - margin,
                              snap(area.Width) + 2 * margin, snap(area.Height) + 2 * margin};
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    platform::Bitmap picture(rect.Width, rect.Height, platform::kPixelFormat32bppArgb);
    {
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&picture);
        if (graphics == nullptr)
            return;
        graphics->TranslateTransform(-float(rect.X), -float(rect.Y));
        const CViewLock lock = LockView();
        if (m_viewBuffer.GetBitmap() != nullptr)
            m_viewBuffer.DrawTo(*graphics, &rect);
    }
    if (save)
    {
        // The folder, the encoding and the write run with the audio mutex given up.
        platform::GuiPassPause pause;
        const CSlowStep step("schematic snapshot");
        const std::string folder = GetDocumentsFolder() + "/" + GetProductName() + "/Clippings";
        CreateFolderPath(folder);
        std::string name = "clip";
        if (m_engine != nullptr)
        {
            name = GetPathFileName(m_engine->GetSchematicPath());
            SplitFileExtension(name);
            name = TrimSpaces(name + " clip");
        }
        MakeUniqueFileName(folder, name, ".png");
        SavePng(picture, folder + "/" + name + ".png");
    }
    // The clipboard's bitmap has no alpha: the picture over opaque white.
    platform::Bitmap opaque(rect.Width, rect.Height, platform::kPixelFormat32bppArgb);
    {
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&opaque);
        if (graphics == nullptr)
            return;
        graphics->Clear(platform::Color(0xFFFFFFFF));
        graphics->DrawImage(&picture, 0.0f, 0.0f);
    }
    platform::SetClipboardBitmap(opaque);
}
