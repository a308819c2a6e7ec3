/*
 * Calls a function of a shared library with two arrays of pointer-sized slots, one input and one
 * output slot per row, and passes what it leaves there to the schematic. Row inputs become slots
 * when triggered, a run hands the arrays over, and output requests decode them into cells kept per
 * thread and pass. m_mutex guards slots, frames and library and is held during the foreign call.
 * Script frames and runs that the audio thread cannot finish at once go to the GUI thread;
 * m_framesHanded counts them and keeps later ones behind them. Libraries load aside, and runs
 * asked for meanwhile follow the load.
 */
#include "hardware/InstExternalDll.h"

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/EngineSettings.h"
#include "engine/GuiTimedEvent.h"
#include "engine/InstAudioDeferred.h"
#include "engine/MemoryDll.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/MathsCache.h"
#include "graph/RequestLock.h"
#include "hardware/ExternalDllAbi.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/system/InstSelector.h"
#include "primitives/system/LoadableDll.h"
#include "primitives/system/ParsePath.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "script/RubyInterpreter.h"
#include "script/classes/ScriptFrame.h"
#include "script/classes/ScriptFrameBlock.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// The types a row may take, in the editor's order.
constexpr int kRowTypes[] = {kCtFloat,       kCtInt,     kCtString, kCtFloatArray, kCtIntArray,
                             kCtStringArray, kCtBoolean, kCtBitmap, kCtValue};

// Grid units from one row to the next, and the height of the row handle.
constexpr float kRowHeight = 2.0f;
constexpr float kHandleHeight = 1.0f;

// The row handle's colours; the active ones (while it is dragged) follow at this offset.
constexpr int32_t kStyleDllGripperBackground = 268;
constexpr int32_t kStyleDllGripperBorder = 269;
constexpr int32_t kStyleDllGripperForeground = 270;
// Added to each of the three numbers above, so that a dragged handle is drawn with 271, 272 and
// 273.
constexpr int32_t kStyleDllGripperActiveOffset = 3;

// Serves two callers with different answers to a type outside the list: SetInputType leaves the
// row as it is, Load gives the whole file up as corrupted.
bool IsRowType(int type)
{
    return std::find(std::begin(kRowTypes), std::end(kRowTypes), type) != std::end(kRowTypes);
}

// Blocks handed to the function: a 32-bit count, then the elements packed behind it.
template <typename T> uintptr_t MakeBlock(const std::vector<T>* values)
{
    // Null and empty both become slot 0, which BlockCount reads back as a count of 0, so an empty
    // array needs no allocation.
    if (values == nullptr || values->empty())
        return 0;
    // The same limit as in BlockCount, so that a block made here is later read and freed with its
    // full count.
    const size_t count = std::min<size_t>(values->size(), size_t(kMaxArrayElements));
    // Three floats take 4 + 3 * 4 = 16 bytes: the count at offset 0, the elements from offset 4.
    auto* block = static_cast<uint8_t*>(std::malloc(4 + sizeof(T) * count));
    if (block == nullptr)
        return 0;
    const int32_t n = int32_t(count);
    // Copied as bytes rather than stored through a typed pointer: at offset 4 the eight-byte
    // addresses of a string block would not be aligned on a 64-bit build.
    std::memcpy(block, &n, 4);
    std::memcpy(block + 4, values->data(), sizeof(T) * count);
    // The slot now owns the block; it must go back through std::free, which FreeBlock does.
    return reinterpret_cast<uintptr_t>(block);
}

// Gives the slot a zero-terminated copy of its own. Empty text and a failed allocation both give
// 0. A zero byte inside the text is copied too, but a reader of C strings stops there.
uintptr_t CopyText(const std::string& text)
{
    if (text.empty())
        return 0;
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return reinterpret_cast<uintptr_t>(copy);
}

// Builds two levels: each text is an allocation of its own, and the block holds their addresses.
// FreeStringBlock has to undo both. An empty text stays in the block as address 0, so the texts
// after it keep their index.
uintptr_t MakeStringBlock(const CInst::StringArray* texts)
{
    if (texts == nullptr || texts->empty())
        return 0;
    std::vector<uintptr_t> copies;
    copies.reserve(std::min<size_t>(texts->size(), size_t(kMaxArrayElements)));
    for (const std::string& text : *texts)
        if (copies.size() < copies.capacity())
            copies.push_back(CopyText(text));
    return MakeBlock(&copies);
}

// The pixels in B, G, R, A bytes, straight colour, rows packed.
uintptr_t MakeBitmapBlock(const platform::Bitmap* bitmap)
{
    // A bitmap without pixels is sent as slot 0, the same as no bitmap, so the function never gets
    // a header with a zero size.
    if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        return 0;
    const ExternalDllBitmapHeader header{bitmap->GetWidth(), bitmap->GetHeight(), 4};
    // Widened before the multiplication, so that the byte count of a large bitmap does not
    // overflow 32 bits. A bitmap of 2 by 2 gives 4 pixels and 16 bytes behind the header.
    const size_t pixels = size_t(header.width) * size_t(header.height);
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof(header) + 4 * pixels));
    if (block == nullptr)
        return 0;
    std::memcpy(block, &header, sizeof(header));
    const bool premultiplied = bitmap->GetPixelFormat() == platform::kPixelFormat32bppPArgb;
    uint8_t* row = block + sizeof(header);
    for (int32_t y = 0; y < header.height; ++y, row += 4 * size_t(header.width))
        for (int32_t x = 0; x < header.width; ++x)
        {
            uint32_t argb = bitmap->GetPixel(x, y);
            if (premultiplied)
                argb = platform::UnpremultiplyArgb(argb);
            // On a little-endian machine the 32-bit value lands with blue first: 0xFF102030
            // becomes the bytes 30 20 10 FF.
            std::memcpy(row + 4 * size_t(x), &argb, 4);
        }
    return reinterpret_cast<uintptr_t>(block);
}

// Reads the count in front of a block, which the library may have written itself. A negative count
// becomes 0 and one above the limit is cut to it; the memory behind must hold as many elements as
// the count states.
int32_t BlockCount(uintptr_t slot)
{
    if (slot == 0)
        return 0;
    int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const void*>(slot), 4);
    return std::clamp<int32_t>(count, 0, int32_t(kMaxArrayElements));
}

template <typename T> void ReadBlock(uintptr_t slot, std::vector<T>& values)
{
    // Sized first, so that slot 0 leaves an empty vector and the copy below, which would start
    // from address 4, is skipped.
    values.resize(size_t(BlockCount(slot)));
    if (!values.empty())
        std::memcpy(values.data(), reinterpret_cast<const uint8_t*>(slot) + 4,
                    sizeof(T) * values.size());
}

// Copies up to the first zero byte, so the library must terminate its text; slot 0 reads as empty
// text.
std::string SlotText(uintptr_t slot)
{
    return slot == 0 ? std::string() : std::string(reinterpret_cast<const char*>(slot));
}

// One pixel of a library's bitmap as 32-bit ARGB: 1 byte a grey level (the library gives no
// palette), 2 bytes RGB555, 3 bytes B, G, R, else B, G, R, A.
uint32_t ReadPixel(const uint8_t* pixel, int32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1:
        // The multiplication repeats the grey level in all three colour bytes: 0x80 gives
        // 0xFF808080.
        return 0xFF000000u | uint32_t(pixel[0]) * 0x010101u;
    case 2:
    {
        // Put together byte by byte, low byte first, since the address of a pixel may be odd in a
        // packed row.
        const uint32_t value = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8;
        // Repeats the top three bits at the bottom, so that the full range is reached: 31 gives
        // 248 | 7 = 255, 16 gives 128 | 4 = 132 and 0 stays 0.
        auto expand = [](uint32_t five) { return (five << 3) | (five >> 2); };
        // Red lies in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the top bit is ignored
        // and the pixel is opaque. 0x7C00 gives 0xFFFF0000.
        return 0xFF000000u | expand((value >> 10) & 31) << 16 | expand((value >> 5) & 31) << 8 |
               expand(value & 31);
    }
    case 3:
        return 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
    default:
    {
        // ReadBitmapBlock lets 1 to 4 bytes through, so this is the four-byte case. The alpha is
        // taken as the library wrote it: a pixel with alpha 0 stays transparent.
        uint32_t argb = 0;
        std::memcpy(&argb, pixel, 4);
        return argb;
    }
    }
}

// Copies the library's pixels into a bitmap of our own, so that the result does not depend on how
// long the library keeps its block. Slot 0 or a header that cannot be used gives null.
std::unique_ptr<platform::Bitmap> ReadBitmapBlock(uintptr_t slot)
{
    if (slot == 0)
        return nullptr;
    ExternalDllBitmapHeader header{};
    std::memcpy(&header, reinterpret_cast<const void*>(slot), sizeof(header));
    // The product is formed in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    if (header.width <= 0 || header.height <= 0 ||
        int64_t(header.width) * header.height > platform::Bitmap::kMaxPixels)
        return nullptr;
    // One to four bytes a pixel; anything else is not a bitmap.
    if (header.bytesPerPixel < 1 || header.bytesPerPixel > 4)
        return nullptr;
    const int32_t bytes = header.bytesPerPixel;
    auto bitmap = std::make_unique<platform::Bitmap>(header.width, header.height);
    const uint8_t* row = reinterpret_cast<const uint8_t*>(slot) + sizeof(header);
    // Rows follow each other without padding: a row of 5 pixels of 3 bytes takes 15 bytes, not 16.
    const size_t stride = size_t(header.width) * size_t(bytes);
    for (int32_t y = 0; y < header.height; ++y, row += stride)
        for (int32_t x = 0; x < header.width; ++x)
            bitmap->SetPixel(x, y, ReadPixel(row + size_t(x) * size_t(bytes), bytes));
    return bitmap;
}

// For blocks allocated in this component, which are those of the input slots. An output slot may
// point into the library's own memory and is set to 0 instead of being freed. Slot 0 becomes a
// null pointer, which std::free accepts.
void FreeBlock(uintptr_t slot)
{
    std::free(reinterpret_cast<void*>(slot));
}

// The texts go before the block, because their addresses are stored in it.
void FreeStringBlock(uintptr_t slot)
{
    const int32_t count = BlockCount(slot);
    for (int32_t i = 0; i < count; ++i)
        std::free(const_cast<char*>(ExternalDllStringAt(reinterpret_cast<void*>(slot), i)));
    FreeBlock(slot);
}

// Frees what an input slot of a row of the type owns.
void FreeSlotValue(uintptr_t slot, int type)
{
    switch (type)
    {
    case kCtString:
    case kCtBitmap:
    case kCtFloatArray:
    case kCtIntArray:
    // The slot of a Value row is the block of count and samples that TakeFrame allocates.
    case kCtValue:
        FreeBlock(slot);
        break;
    case kCtStringArray:
        FreeStringBlock(slot);
        break;
    // Float, Int and Boolean slots hold the value itself; to free one would pass a number to
    // std::free as an address.
    default:
        break;
    }
}

} // namespace

// Drops whatever was decoded, so that the next request finds an empty cell and reads the output
// slot again.
void CInstExternalDll::CPassValue::Clear()
{
    passId = -1;
    ints.reset();
    floats.reset();
    strings.reset();
    bitmap.reset();
}

CInstExternalDll::CInstExternalDll(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position),
      m_load(&LoadAside, [this](Loaded& loaded) { TakeLoaded(loaded); })
{
    // Rows are the inputs from kFirstRow on; the lower bound of 0 covers a component with fewer
    // inputs than that.
    m_rowCount = std::max(0, int(m_inputs.size()) - kFirstRow);
    AllocValueArrays();
    RegisterForUpdateAfterLoad();
    // Asks for the pooled blocks that TakeFrameOnAudioThread carries frames in. The destructor
    // gives back the same number, so both must change together.
    WantFrameBlocks(kHandedBlocks);
}

// The order matters: events that captured this component are cancelled first, then the cells and
// row values go, and the library last.
CInstExternalDll::~CInstExternalDll()
{
    // Frames handed to the GUI thread and frames sent name this component.
    if (CSynth* engine = GetSynth())
        engine->CancelTimedEvents(this, true, {});
    WantFrameBlocks(-kHandedBlocks);
    m_passValues.ForEach([](std::vector<CPassValue>& cells) { cells.clear(); });
    // FreeRowValue asks a row's input connector for its type to know how to free the slot, so the
    // connectors must still be there.
    FreeAllValues();
    FreeMemoryModule();
}

std::string CInstExternalDll::GetName()
{
    return ComponentText(21284, "External DLL");
}

std::string CInstExternalDll::GetHelpText()
{
    return ComponentText(21285, "Calls a function of a library of your own with the values of "
                                "its rows and sends what the function returns.");
}

// Rows ------------------------------------------------------------------------------------------

int CInstExternalDll::RowOf(int index) const
{
    // Gives -1 for the fixed inputs and for an index past the last row. Outputs are numbered
    // alike: row r has its input and its output both at kFirstRow + r, so this serves either side.
    const int row = index - kFirstRow;
    return row >= 0 && row < m_rowCount ? row : -1;
}

// A missing connector gives kCtNone, which none of the type switches handles, so such a row reads,
// frees and sends nothing.
int CInstExternalDll::RowType(int row)
{
    CConnectorIn* input = GetInput(kFirstRow + row);
    return input != nullptr ? input->GetType() : kCtNone;
}

// Adds the two connectors of a row while a file is loaded. The slots do not grow here, so the
// caller has to set up the value arrays once the rows are in place.
void CInstExternalDll::AddRowConnectors(int type, const std::string& name)
{
    const int index = int(m_inputs.size());
    // Rows lie two grid units apart, in step with kRowHeight: input 6 sits at 15, input 7 at 17.
    const auto y = int16_t(2 * index + 3);
    // A new output takes the column of the first output; 6 stands in when there is none yet.
    const int16_t x = m_outputs.empty() ? int16_t(6) : m_outputs.front()->m_xOffset;
    auto* input = new CConnectorIn(this, index, 0, y);
    auto* output = new CConnectorOut(this, int(m_outputs.size()), x, y);
    m_inputs.push_back(input);
    m_outputs.push_back(output);
    input->SetType(type);
    output->SetType(type);
    input->SetName(name);
    output->SetName(name);
    m_rowCount = int(m_inputs.size()) - kFirstRow;
}

bool CInstExternalDll::CanEditInput(int)
{
    return true;
}

bool CInstExternalDll::CanEditOutput(int)
{
    return true;
}

int CInstExternalDll::GetFirstEditableInput()
{
    return 0;
}

int CInstExternalDll::GetFirstEditableOutput()
{
    return 0;
}

// The types of the fixed inputs in front of the rows stay as they are.
bool CInstExternalDll::CanChangeInputType(int index)
{
    return index >= kFirstRow && index < int(m_inputs.size());
}

void CInstExternalDll::GetInputTypes(std::vector<int>& types, int)
{
    types.assign(std::begin(kRowTypes), std::end(kRowTypes));
}

void CInstExternalDll::SetInputType(int index, int type)
{
    const int row = RowOf(index);
    if (row < 0)
    {
        CInst::SetInputType(index, type);
        return;
    }
    // Before the type changes, because the connector's type decides how the slot is freed: a
    // string array freed under a new type would lose the texts its block points to.
    FreeRowValue(row);
    // Template is what an unlinked input reports: the row keeps its type, its value is gone.
    if (type == kCtTemplate || !IsRowType(type))
        return;
    CInst::SetInputType(index, type);
    // A row has one type on both sides; SendOutputs and the decoding methods look at the input's
    // type alone.
    CInst::SetOutputType(index, type);
    // Cells are indexed by output, which for a row is the same index as its input. A value decoded
    // under the old type must not stay in the cell.
    EditPassValues(
        [index](std::vector<CPassValue>& cells)
        {
            if (size_t(index) < cells.size())
                cells[size_t(index)].Clear();
        });
}

void CInstExternalDll::OnRemoveInput(int index)
{
    const int row = RowOf(index);
    if (row < 0)
        return;
    // Runs before the lock below is taken, so that the script is asked to let the frame go without
    // the mutex held.
    FreeRowValue(row);
    std::lock_guard lock(m_mutex);
    // The slots of the rows below move up with their rows.
    m_inputSlots.erase(m_inputSlots.begin() + row);
    m_outputSlots.erase(m_outputSlots.begin() + row);
    m_frames.erase(m_frames.begin() + row);
    // Counted down together with the three arrays, since Run hands this count to the function as
    // the length of the slot arrays.
    --m_rowCount;
}

void CInstExternalDll::OnInsertInput(int index)
{
    // An index outside the rows goes to the nearest end, which keeps the insert positions valid:
    // with 3 rows, kFirstRow + 5 inserts at 3, behind the last.
    const int row = std::clamp(index - kFirstRow, 0, m_rowCount);
    std::lock_guard lock(m_mutex);
    m_inputSlots.insert(m_inputSlots.begin() + row, 0);
    m_outputSlots.insert(m_outputSlots.begin() + row, 0);
    // The holder exists from the start, because other methods follow the pointer without a null
    // check; its script value is made when the first Frame arrives.
    m_frames.insert(m_frames.begin() + row, std::make_shared<CRowFrame>());
    ++m_rowCount;
}

// Takes the cell out in each thread's list, so that the cells of the outputs behind it move down
// with their outputs.
void CInstExternalDll::OnRemoveOutput(int index)
{
    EditPassValues(
        [index](std::vector<CPassValue>& cells)
        {
            if (index >= 0 && size_t(index) < cells.size())
                cells.erase(cells.begin() + index);
        });
}

void CInstExternalDll::OnInsertOutput(int index)
{
    EditPassValues(
        [index](std::vector<CPassValue>& cells)
        {
            // An index equal to the size appends. A list shorter than that is left alone, since
            // PassValueFor lengthens it when a value is asked for.
            if (index >= 0 && size_t(index) <= cells.size())
                cells.insert(cells.begin() + index, CPassValue());
        });
}

// Slots -----------------------------------------------------------------------------------------

void CInstExternalDll::AllocValueArrays()
{
    // Sets the slots to 0 without freeing what they held; a caller with live values must run
    // FreeAllValues first, as Load does.
    std::lock_guard lock(m_mutex);
    m_inputSlots.assign(size_t(m_rowCount), 0);
    m_outputSlots.assign(size_t(m_rowCount), 0);
    m_frames.clear();
    for (int row = 0; row < m_rowCount; ++row)
        m_frames.push_back(std::make_shared<CRowFrame>());
}

// Brings the arrays in line with the connectors. Where the insert and remove handlers have already
// moved the slots, the sizes match and nothing changes.
void CInstExternalDll::ResizeValueArrays()
{
    // Frames of removed rows are collected here and let go of once the mutex is free, because that
    // reaches into the interpreter.
    std::vector<std::shared_ptr<CRowFrame>> gone;
    {
        std::lock_guard lock(m_mutex);
        m_rowCount = std::max(0, int(m_inputs.size()) - kFirstRow);
        m_inputSlots.resize(size_t(m_rowCount), 0);
        m_outputSlots.resize(size_t(m_rowCount), 0);
        while (int(m_frames.size()) < m_rowCount)
            m_frames.push_back(std::make_shared<CRowFrame>());
        while (int(m_frames.size()) > m_rowCount)
        {
            gone.push_back(std::move(m_frames.back()));
            m_frames.pop_back();
        }
    }
    for (std::shared_ptr<CRowFrame>& frame : gone)
        LetGoOfFrame(std::move(frame));
}

// Empties both slots of a row and detaches its frame. It must run while the row still has the type
// under which its value was stored.
void CInstExternalDll::FreeRowValue(int row)
{
    std::shared_ptr<CRowFrame> gone;
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || size_t(row) >= m_inputSlots.size())
            return;
        FreeSlotValue(m_inputSlots[size_t(row)], RowType(row));
        // The row's frame stays whole for whoever received it; the script lets it go, and the
        // row goes on with a frame of its own.
        if (size_t(row) < m_frames.size() && m_frames[size_t(row)]->object != kScriptNil)
        {
            gone = std::move(m_frames[size_t(row)]);
            m_frames[size_t(row)] = std::make_shared<CRowFrame>();
        }
        // The output slot goes to 0 as well: for a Value row it holds the address of the block
        // just freed.
        m_inputSlots[size_t(row)] = 0;
        if (size_t(row) < m_outputSlots.size())
            m_outputSlots[size_t(row)] = 0;
    }
    if (gone)
        LetGoOfFrame(std::move(gone));
}

// Asks the interpreter to free the script value. The posted call holds the shared pointer, so the
// address it frees stays valid even when the component is gone by then.
void CInstExternalDll::LetGoOfFrame(std::shared_ptr<CRowFrame> frame)
{
    if (!frame || frame->object == kScriptNil)
        return;
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    // On the interpreter thread the free runs in place.
    if (interpreter.PostEvent(new CRubyThreadEventCustom(
            "FreeFrame",
            [frame] { CRubyInterpreter::Instance().FreeGlobalValue(&frame->object); })))
        return;
    // The running script could not take the frame back: the address stays registered with its
    // collector, so the holder is left alive on purpose, a small leak instead of a dangling root.
    if (interpreter.IsStarted())
        (void)new std::shared_ptr<CRowFrame>(std::move(frame));
}

// Rows without slots are skipped by the range check in FreeRowValue. Load relies on this, since it
// adds connectors before it makes the arrays.
void CInstExternalDll::FreeAllValues()
{
    for (int row = 0; row < m_rowCount; ++row)
        FreeRowValue(row);
}

uintptr_t CInstExternalDll::GetInputSlot(int row) const
{
    return row >= 0 && size_t(row) < m_inputSlots.size() ? m_inputSlots[size_t(row)] : 0;
}

uintptr_t CInstExternalDll::GetOutputSlot(int row) const
{
    return row >= 0 && size_t(row) < m_outputSlots.size() ? m_outputSlots[size_t(row)] : 0;
}

void CInstExternalDll::ReadRowInput(int32_t passId, int row)
{
    const int type = RowType(row);
    // Value rows are not asked for their value; their frames arrive as events through T_Event.
    if (type == kCtValue)
        return;
    // The value is fetched and copied before the mutex is taken: the request runs other
    // components, which would otherwise be called with the slots locked.
    CConnectorIn* input = GetInput(kFirstRow + row);
    uintptr_t slot = 0;
    switch (type)
    {
    case kCtFloat:
    {
        const float value = input->GetFloat(passId);
        // The slot carries the bits of the float, not its rounded value: 1.0 is stored as
        // 0x3F800000.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        slot = bits;
        break;
    }
    case kCtInt:
        // The cast keeps the upper half of a 64-bit slot zero: -1 is stored as 0xFFFFFFFF and not
        // sign-extended.
        slot = uint32_t(input->GetInt(passId));
        break;
    case kCtBoolean:
        slot = input->GetBoolean(passId) ? 1 : 0;
        break;
    case kCtString:
        slot = CopyText(input->GetString(passId));
        break;
    case kCtFloatArray:
        slot = MakeBlock(input->GetFloatArray(passId));
        break;
    case kCtIntArray:
        slot = MakeBlock(input->GetIntArray(passId));
        break;
    case kCtStringArray:
        slot = MakeStringBlock(input->GetStringArray(passId));
        break;
    case kCtBitmap:
        slot = MakeBitmapBlock(input->GetBitmap(passId));
        break;
    default:
        return;
    }
    std::lock_guard lock(m_mutex);
    if (size_t(row) >= m_inputSlots.size())
    {
        // The row went while its value was read.
        FreeSlotValue(slot, type);
        return;
    }
    // The old value is freed and replaced under the mutex that Run holds during its call, so the
    // function does not see a block vanish while it reads.
    FreeSlotValue(m_inputSlots[size_t(row)], type);
    m_inputSlots[size_t(row)] = slot;
}

// Script frames ---------------------------------------------------------------------------------

void CInstExternalDll::T_Event(CTimedEventBase* event, int index)
{
    // This input also delivers the frames of the Value rows, unlike kRunInput, which triggers the
    // other rows.
    if (index == kScriptRunInput)
    {
        if (platform::IsAudioThread())
            RunOnAudioThread();
        else
            CallFunction(true);
        return;
    }
    // A frame that the audio thread handed over arrives here again on the GUI thread.
    const bool handed = TimedEventCast<CTimedEventFrame>(event) != nullptr &&
                        event->m_connector == nullptr && event->GetTarget() == this;
    const int row = RowOf(index);
    // A frame handed over goes on even when its row has been removed since. It must reach the end
    // of this method, or m_framesHanded would stay above zero and each later script run on the
    // audio thread would take the way over the GUI thread.
    if (row < 0 && !handed)
    {
        CInst::T_Event(event, index);
        return;
    }
    // A Frame, whether a script sent it as a value or another component in blocks.
    const CFrameEventSamples incoming(event);
    if (row >= 0 && RowType(row) == kCtValue && incoming.IsFrame())
    {
        if (platform::IsAudioThread())
            TakeFrameOnAudioThread(row, index, incoming);
        else
            TakeFrame(row, incoming);
    }
    // Lowered after the frame is in its slot, so that the audio thread cannot slip a newer frame
    // in front of it.
    if (handed)
        m_framesHanded.fetch_sub(1, std::memory_order_acq_rel);
}

// The quick way overwrites the row's block in place and allocates nothing. It needs a free mutex,
// no work still on its way to the GUI thread, a script frame already made and an unchanged size;
// otherwise the samples are packed into pooled blocks and handed over.
void CInstExternalDll::TakeFrameOnAudioThread(int row, int index,
                                              const CFrameEventSamples& incoming)
{
    const int32_t count = incoming.Count();
    {
        // Tried, not waited for: another thread may hold the mutex for as long as a library call
        // takes.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock() && m_framesHanded.load(std::memory_order_acquire) <= 0 &&
            size_t(row) < m_inputSlots.size() && m_frames[size_t(row)]->object != kScriptNil)
        {
            const uintptr_t slot = m_inputSlots[size_t(row)];
            if (slot != 0 && BlockCount(slot) == count)
            {
                float* samples = reinterpret_cast<float*>(slot + 4);
                for (int32_t i = 0; i < count; ++i)
                    samples[i] = incoming[i];
                // Input and output slot name the same block, so the function can change the
                // samples where they lie.
                m_outputSlots[size_t(row)] = slot;
                return;
            }
        }
    }
    // A new size, or the row busy: the GUI thread takes the frame, through the script.
    CSynth* engine = GetSynth();
    if (engine == nullptr)
        return;
    // A frame above kMaxHandedSamples is cut to that length. One that is 100 samples longer than
    // kFrameBlockSamples fills the first block and puts 100 into the second.
    const int32_t handedCount = std::clamp(count, 0, kMaxHandedSamples);
    CFrameBlockRef first = TakeFrameBlock();
    CFrameBlockRef second = handedCount > kFrameBlockSamples ? TakeFrameBlock() : CFrameBlockRef();
    if (!first || (handedCount > kFrameBlockSamples && !second))
        return; // every pooled block is in flight: the frame is dropped
    first->count = std::min(handedCount, kFrameBlockSamples);
    for (int32_t i = 0; i < first->count; ++i)
        first->samples[i] = incoming[i];
    if (second)
    {
        second->count = handedCount - kFrameBlockSamples;
        for (int32_t i = 0; i < second->count; ++i)
            second->samples[i] = incoming[kFrameBlockSamples + i];
    }
    auto* handed = new (std::nothrow) CTimedEventFrame(this);
    if (handed == nullptr)
        return;
    handed->m_block = std::move(first);
    handed->m_tail = std::move(second);
    handed->m_tag = uint16_t(index);
    handed->m_time = engine->GetTime();
    // Raised before the event is scheduled: the GUI thread could otherwise lower the count first,
    // and the next frame or run here would not see that this one is under way.
    m_framesHanded.fetch_add(1, std::memory_order_acq_rel);
    engine->ScheduleGuiEvent(handed);
}

void CInstExternalDll::RunOnAudioThread()
{
    {
        // Held across CallFunction, which locks the same mutex again in Run, so m_mutex has to be
        // one that its owner may lock repeatedly.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        // A count above zero means an earlier frame or run has not been taken yet; running now
        // would show the function old samples.
        if (lock.owns_lock() && m_framesHanded.load(std::memory_order_acquire) <= 0)
        {
            CallFunction(true);
            return;
        }
    }
    // Frames before it went to the GUI thread, or the slots are busy there: the run follows
    // them, so that the function sees each frame before the run that came after it.
    HandRunOver(true);
}

// Repeats the run on the GUI thread as an event that counts as handed work until it is done.
// Without an engine the run is dropped.
void CInstExternalDll::HandRunOver(bool deliverFrames)
{
    CSynth* engine = GetSynth();
    if (engine == nullptr)
        return;
    // A slot of the engine's pool: nothing is allocated.
    auto* handed = new CTimedEventCustom(
        this,
        [this, deliverFrames]()
        {
            // Says that this is the GUI side, so Run loads or waits for the library itself and
            // does not hand the run over a second time.
            Run(deliverFrames, true);
            m_framesHanded.fetch_sub(1, std::memory_order_acq_rel);
        },
        []() {}, "DllRun");
    handed->m_time = engine->GetTime();
    m_framesHanded.fetch_add(1, std::memory_order_acq_rel);
    engine->ScheduleGuiEvent(handed);
}

// Gives a shared pointer out, so the frame survives for the caller even when the row is removed
// right after the mutex is released.
std::shared_ptr<CInstExternalDll::CRowFrame> CInstExternalDll::RowFrame(int row)
{
    std::lock_guard lock(m_mutex);
    return row >= 0 && size_t(row) < m_frames.size() ? m_frames[size_t(row)] : nullptr;
}

// Makes a script value and puts it into the row if the row still has the empty holder the caller
// saw. Returns the frame the row has in the end, which may be another thread's, or null when the
// row is gone or has no value.
std::shared_ptr<CInstExternalDll::CRowFrame>
CInstExternalDll::MakeRowFrame(int row, const std::shared_ptr<CRowFrame>& empty)
{
    auto made = std::make_shared<CRowFrame>();
    // Done without the mutex, since the interpreter thread may itself be waiting for it to read an
    // output.
    if (!CRubyInterpreter::Instance().CreateGlobalValue(&made->object, GlobalValueKind::Frame))
        return nullptr;
    std::shared_ptr<CRowFrame> current;
    {
        std::lock_guard lock(m_mutex);
        if (row >= 0 && size_t(row) < m_frames.size())
        {
            // Compared with the holder seen before: a row that was freed or filled in between has
            // a different one and keeps it.
            if (m_frames[size_t(row)] == empty)
                m_frames[size_t(row)] = made;
            current = m_frames[size_t(row)];
        }
    }
    // Another frame took the row meanwhile: the one made goes again.
    if (current != made)
        LetGoOfFrame(std::move(made));
    return current != nullptr && current->object != kScriptNil ? current : nullptr;
}

// Stores a frame off the audio thread. With an unchanged size the samples are copied and the
// method ends; a new size also replaces the block and has the interpreter resize the outgoing
// frame.
void CInstExternalDll::TakeFrame(int row, const CFrameEventSamples& incoming)
{
    // The interpreter is waited for without the mutex, which a script's read of the outputs
    // takes: the frame's value is made first, its size changed after.
    std::shared_ptr<CRowFrame> frame = RowFrame(row);
    if (frame != nullptr && frame->object == kScriptNil)
        frame = MakeRowFrame(row, frame);
    if (frame == nullptr)
        return;
    const int32_t count = incoming.Count();
    bool resize = false;
    {
        // The mutex was free while the value was made, so the row and its frame are checked again
        // before anything is written.
        std::lock_guard lock(m_mutex);
        // The row lost its frame meanwhile (its value was freed).
        if (size_t(row) >= m_frames.size() || m_frames[size_t(row)] != frame ||
            GetScriptFrame(frame->object) == nullptr)
            return;
        uintptr_t& slot = m_inputSlots[size_t(row)];
        if (slot == 0 || BlockCount(slot) != count)
        {
            // A new size: a block of [count][samples] for the function, and the frame that goes
            // out resized to match.
            FreeBlock(slot);
            // A frame of 512 samples takes 4 + 2048 = 2052 bytes. If the allocation fails the slot
            // stays 0, no samples are copied, and SendOutputs skips the row.
            slot = reinterpret_cast<uintptr_t>(std::calloc(1, 4 + 4 * size_t(count)));
            if (slot != 0)
                std::memcpy(reinterpret_cast<void*>(slot), &count, 4);
            resize = true;
            // Until the frame has its size, the audio thread's frames and runs follow this one.
            m_framesHanded.fetch_add(1, std::memory_order_acq_rel);
        }
        // Set on each frame, because a run or an unload in between may have changed or cleared the
        // output slot.
        m_outputSlots[size_t(row)] = slot;
        if (slot != 0)
        {
            float* samples = reinterpret_cast<float*>(slot + 4);
            for (int32_t i = 0; i < count; ++i)
                samples[i] = incoming[i];
        }
    }
    if (!resize)
        return;
    // The frame stays alive for the call, which finds its value on the interpreter thread, where
    // the value is also let go of.
    CRubyInterpreter::Instance().RunEvent(
        new CRubyThreadEventCustom("ResizeFrame",
                                   [frame, count]
                                   {
                                       // SendOutputs takes the same lock around its copy, so
                                       // samples are not written while their buffer is replaced.
                                       std::lock_guard samples(frame->samplesLock);
                                       if (CScriptFrameData* held = GetScriptFrame(frame->object))
                                           ResizeScriptFrame(*held, count);
                                   }));
    // Matches the increase made with the new block. From here the audio thread may again take
    // frames and script runs by itself.
    m_framesHanded.fetch_sub(1, std::memory_order_acq_rel);
}

// Loading and the library -----------------------------------------------------------------------

void CInstExternalDll::FreeMemoryModule()
{
    // Collects both under the mutex and leaves the freeing for later, when the mutex is no longer
    // needed.
    auto released = std::make_shared<Loaded>();
    {
        std::lock_guard lock(m_mutex);
        // What the library's function left in the output slots may point into its memory: the
        // slots let go of it before the library goes. A Value row's slot is its own block.
        if (m_memoryModule != nullptr)
            for (size_t row = 0; row < m_outputSlots.size(); ++row)
                if (RowType(int(row)) != kCtValue)
                    m_outputSlots[row] = 0;
        // The member is null from here on, so a run that gets the mutex next finds no module
        // rather than one about to go.
        released->module.reset(std::exchange(m_memoryModule, nullptr));
        released->image.swap(m_image);
    }
    // No call is inside the library, and none finds it any more: it is unloaded (its own
    // clean-up runs) and its image freed after the pass, at once while the plug-in is made.
    if (released->module != nullptr || !released->image.empty())
        FreeOutsidePass(GetSynth(), std::move(released));
}

// Frees a library that was loaded but not handed to the engine's cache, for example when the path
// changed during the load.
void CInstExternalDll::LibraryFree::operator()(void* library) const
{
    platform::FreeSharedLibrary(library);
}

// TakeImage releases a module from its pointer when it keeps it, so this runs for a module left
// unused or let go of by FreeMemoryModule.
void CInstExternalDll::ModuleFree::operator()(CMemoryDll* module) const
{
    FreeMemoryDll(module);
}

// Does the slow part of a load from the ask alone and touches no member of a component, so it can
// run away from the GUI thread. A failed load leaves the pointer in the result null.
CInstExternalDll::Loaded CInstExternalDll::LoadAside(LoadAsk& ask)
{
    const CSlowStep slow("library load");
    Loaded loaded;
    if (!ask.inMemory)
        loaded.library.reset(CEngineSettings::LoadDllAside(ask.path, ask.pluginFolder));
    else if (ReadLibraryImage(ask.path, loaded.image))
        loaded.module.reset(
            LoadMemoryDll(loaded.image.data(), loaded.image.size(), GetPathFileName(ask.path)));
    // Moved last, since the path is read above. The ask travels with the result so that TakeLoaded
    // can tell whether it is still wanted.
    loaded.ask = std::move(ask);
    return loaded;
}

void CInstExternalDll::RequestLoad()
{
    CSynth* engine = GetSynth();
    LoadAsk ask{m_resolvedPath, engine != nullptr ? engine->GetSchematicFolder() : "", m_inMemory};
    // A run on the audio thread reads the ask under the mutex.
    std::lock_guard lock(m_mutex);
    // Repeated runs during a load would otherwise ask for the same library again and again.
    if (m_load.IsBusy() && ask == m_askedLoad)
        return;
    // Kept as a copy, because the next line moves the ask away; IsImageLoading compares against
    // it.
    m_askedLoad = ask;
    m_load.Request(std::move(ask));
}

// True while the image of the current path is on its way. After a load that failed nothing is
// busy, so a run goes on without a function instead of waiting.
bool CInstExternalDll::IsImageLoading()
{
    return m_inMemory && m_memoryModule == nullptr && m_load.IsBusy() && m_askedLoad.inMemory &&
           m_askedLoad.path == m_resolvedPath;
}

// Puts a finished load in place, brings the two state outputs up to date and then makes up for the
// runs that waited. A result for an outdated path or mode returns early and leaves those runs
// marked for the next load.
void CInstExternalDll::TakeLoaded(Loaded& loaded)
{
    // A path or mode changed since: the load asked for then follows.
    if (loaded.ask.path != m_resolvedPath || loaded.ask.inMemory != m_inMemory)
        return;
    const int32_t passId = NewPassId();
    bool bind = true;
    if (m_inMemory)
        TakeImage(loaded);
    else
    {
        CSynth* engine = GetSynth();
        // When the cache adopts the handle it owns it, so the pointer lets go without freeing. A
        // handle it does not adopt is freed with the result.
        if (engine != nullptr && engine->m_settings->AdoptDll(m_resolvedPath, loaded.library.get()))
            (void)loaded.library.release();
        if (engine == nullptr || !engine->m_settings->IsDllLoaded(m_resolvedPath))
        {
            // It did not load: no function until the path, function or mode changes.
            std::lock_guard lock(m_mutex);
            // Bound with a null function means tried and not found. If it stayed unbound, the next
            // run would ask for the same load again.
            m_bound = true;
            m_libraryBound = false;
            m_function = nullptr;
            // Keeps UpdateFunctionState from calling Bind, which would start the failed load anew.
            bind = false;
        }
    }
    UpdateLoadedState(passId);
    UpdateFunctionState(passId, bind);
    // Cleared before the runs, because a run may mark itself again if another load has begun.
    const uint32_t runs = std::exchange(m_runsAfterLoad, 0);
    // Bit 1 stands for a plain run and bit 2 for a script run. Runs of one kind merge: three plain
    // runs and one script run during the load leave 3 and give two runs.
    if ((runs & 1) != 0)
        Run(false, true);
    if ((runs & 2) != 0)
        Run(true, true);
}

void CInstExternalDll::TakeImage(Loaded& loaded)
{
    FreeMemoryModule();
    // Without a module the component falls back to file mode, and the memory output tells the
    // schematic.
    if (loaded.module == nullptr)
    {
        {
            std::lock_guard lock(m_mutex);
            m_inMemory = false;
        }
        GetOutput(kMemoryOutput)->L2R_TriggerId(NewPassId());
        return;
    }
    std::lock_guard lock(m_mutex);
    m_memoryModule = loaded.module.release();
    // The bytes stay with the component as long as the module does; Save writes them into the
    // schematic.
    m_image = std::move(loaded.image);
}

void CInstExternalDll::LoadImageFromFile()
{
    // Also with memory mode off: this is where the image of the earlier mode goes when the mode is
    // switched.
    FreeMemoryModule();
    if (!m_inMemory)
        return;
    // The file is read and loaded after the pass; while the plug-in is made, at once.
    if (!SlowWorkRunsAtOnce(GetSynth()))
    {
        RequestLoad();
        return;
    }
    // The folder stays empty because LoadAside uses it for file loads alone.
    LoadAsk ask{m_resolvedPath, {}, true};
    Loaded loaded = LoadAside(ask);
    TakeImage(loaded);
}

void CInstExternalDll::UpdateLoadedState(int32_t passId)
{
    // In file mode this tells that the path names a file or is a bare name, not that the library
    // has been loaded; Run corrects the state with what binding found.
    const bool available =
        m_inMemory ? m_memoryModule != nullptr : FileExistsOrBareName(m_resolvedPath);
    if (available == m_dllLoaded)
        return;
    m_dllLoaded = available;
    GetOutput(kLoadedOutput)->L2R_TriggerId(passId);
}

// Looks the function up once for file mode and keeps the address, so that a run needs no search by
// name.
void CInstExternalDll::Bind()
{
    CSynth* engine = GetSynth();
    std::lock_guard lock(m_mutex);
    // Bound means settled, not found: the function may still be null, and Run then does not look
    // again until the path, name or library changes.
    m_bound = true;
    m_libraryBound = false;
    m_function = nullptr;
    // Memory mode has no kept address; Run asks the module for the function each time.
    if (m_inMemory || engine == nullptr || m_resolvedPath.empty())
        return;
    // A library not in the cache is loaded after the pass and bound in a later one.
    if (!engine->m_settings->IsDllLoaded(m_resolvedPath) && !SlowWorkRunsAtOnce(engine))
    {
        // Not settled after all: this is how Run knows that it has to wait for the load.
        m_bound = false;
        RequestLoad();
        return;
    }
    // The library stays in the engine's cache until an unload.
    void* address = engine->m_settings->GetDllFunction(
        m_resolvedPath, m_functionName, engine->GetSchematicFolder(), m_libraryBound);
    // Without a name the call above still settles whether the library is there, but no address is
    // taken.
    if (!m_functionName.empty())
        m_function = address;
}

// Reads m_dllLoaded, so after a change of path or mode UpdateLoadedState has to run first. The
// output is triggered when the answer changes, not at each call.
void CInstExternalDll::UpdateFunctionState(int32_t passId, bool bind)
{
    bool found = false;
    if (m_inMemory)
        found = m_dllLoaded && !m_functionName.empty() &&
                GetMemoryDllProc(m_memoryModule, m_functionName.c_str()) != nullptr;
    else
    {
        if (bind)
            Bind();
        std::lock_guard lock(m_mutex);
        found = m_dllLoaded && m_function != nullptr;
    }
    if (found == m_functionFound)
        return;
    m_functionFound = found;
    GetOutput(kFunctionOutput)->L2R_TriggerId(passId);
}

// Cancels a pending load, lets the library go, empties the output slots and then tells the
// outputs. It holds the mutex across FreeMemoryModule, which locks it again.
void CInstExternalDll::Unload()
{
    // A load asked for before is not put in place, nor the runs that waited for it.
    m_load.Drop();
    m_runsAfterLoad = 0;
    {
        std::lock_guard lock(m_mutex);
        m_askedLoad = {};
        if (m_inMemory)
            FreeMemoryModule();
        else if (CSynth* engine = GetSynth())
        {
            // Every component of the library in the schematic lets go of it, not only those
            // in this module: the search starts at the top module.
            CInstCustom* top = GetParent();
            while (top != nullptr && top->m_parent != nullptr)
                top = top->m_parent;
            engine->m_settings->FreeDll(m_resolvedPath, top, engine);
        }
        // These slots may hold addresses inside the library that has just gone. The input slots
        // are our own blocks and stay.
        m_outputSlots.assign(m_outputSlots.size(), 0);
    }
    // After the mutex is released, since a trigger makes other components ask for these outputs.
    TriggerPlainOutputs();
}

// Forgets everything taken from the engine's library. With m_bound false the next run binds again,
// which loads the library anew if the cache no longer has it. A component in memory mode has its
// own module and keeps its slots.
void CInstExternalDll::ResetOutputs()
{
    if (!m_inMemory)
    {
        // Taken once the running call has left the library, which goes after this.
        std::lock_guard lock(m_mutex);
        m_outputSlots.assign(m_outputSlots.size(), 0);
        m_bound = false;
        m_libraryBound = false;
        m_function = nullptr;
    }
    const int32_t passId = NewPassId();
    GetOutput(kLoadedOutput)->L2R_TriggerId(passId);
    GetOutput(kFunctionOutput)->L2R_TriggerId(passId);
}

// Running ---------------------------------------------------------------------------------------

void CInstExternalDll::CallFunction(bool deliverFrames)
{
    // A thread that does not hold the GUI state may call the function but not load the library;
    // Run then hands the run over.
    Run(deliverFrames, CInstAudioDeferred::HoldsGuiState());
}

// Finds the function, calls it and sends the outputs. If the library has yet to load, the run is
// handed to the GUI thread or marked to follow the load, and nothing is sent now.
void CInstExternalDll::Run(bool deliverFrames, bool onGuiSide)
{
    if (GetSynth() != nullptr)
    {
        bool loaded = false;
        bool found = false;
        {
            // Kept through the library's call, so that neither the slots nor the library can go
            // while its code runs.
            std::unique_lock lock(m_mutex);
            void* address = nullptr;
            if (m_inMemory)
            {
                if (IsImageLoading())
                {
                    // The image loads after a pass: the run follows the load, as in file mode.
                    if (!onGuiSide)
                    {
                        lock.unlock();
                        HandRunOver(deliverFrames);
                        return;
                    }
                    // A script run sets bit 2 and a plain run bit 1, which TakeLoaded turns back
                    // into runs.
                    m_runsAfterLoad |= deliverFrames ? 2u : 1u;
                    return;
                }
                loaded = m_memoryModule != nullptr;
                if (loaded)
                    address = GetMemoryDllProc(m_memoryModule, m_functionName.c_str());
            }
            else
            {
                if (!m_bound && !m_resolvedPath.empty())
                {
                    // Unloaded since: the library is loaded again by its owner alone.
                    if (!onGuiSide)
                    {
                        lock.unlock();
                        HandRunOver(deliverFrames);
                        return;
                    }
                    Bind();
                    if (!m_bound)
                    {
                        // Loading: the run follows the load.
                        m_runsAfterLoad |= deliverFrames ? 2u : 1u;
                        return;
                    }
                }
                loaded = m_libraryBound;
                address = m_function;
            }
            found = address != nullptr;
            if (found)
                reinterpret_cast<ExternalDllFunction>(address)(m_rowCount, m_inputSlots.data(),
                                                               m_outputSlots.data());
        }
        // The state outputs are triggered with the inner lock released and before the row outputs,
        // and only for a state that changed.
        const int32_t passId = NewPassId();
        if (loaded != m_dllLoaded)
        {
            m_dllLoaded = loaded;
            GetOutput(kLoadedOutput)->L2R_TriggerId(passId);
        }
        if (found != m_functionFound)
        {
            m_functionFound = found;
            GetOutput(kFunctionOutput)->L2R_TriggerId(passId);
        }
    }
    // Also when no function was found; the rows then report what their slots already held.
    SendOutputs(deliverFrames);
}

// A plain run triggers the rows other than Value, which are then asked for their values. A script
// run sends the Value rows alone, as events that carry their frames.
void CInstExternalDll::SendOutputs(bool deliverFrames)
{
    if (!deliverFrames)
    {
        // One pass id for all rows, so a receiver of several of them sees a single pass and
        // decoded arrays are made once for it.
        const int32_t passId = NewPassId();
        for (int row = 0; row < m_rowCount; ++row)
        {
            CConnectorOut* output = GetOutput(kFirstRow + row);
            if (output != nullptr && RowType(row) != kCtValue)
                output->L2R_TriggerId(passId);
        }
        return;
    }
    CSynth* engine = GetSynth();
    if (engine == nullptr)
        return;
    const bool audioThread = platform::IsAudioThread();
    std::lock_guard lock(m_mutex);
    for (int row = 0; row < m_rowCount; ++row)
    {
        const uintptr_t block = m_inputSlots[size_t(row)];
        CRowFrame& held = *m_frames[size_t(row)];
        const ScriptValue object = held.object;
        CScriptFrameData* frame = GetScriptFrame(object);
        CConnectorOut* output = GetOutput(kFirstRow + row);
        // A Value row that has not received a frame yet has no block and sends nothing.
        if (RowType(row) != kCtValue || block == 0 || frame == nullptr || output == nullptr)
            continue;
        {
            // What the function left in the block goes out in the row's frame. The audio thread
            // only tries: the interpreter holds the lock while it resizes the frame, which it
            // does only while the audio thread's runs go to the GUI thread.
            std::unique_lock samples(held.samplesLock, std::defer_lock);
            if (!audioThread)
                samples.lock();
            else if (!samples.try_lock())
                continue;
            // The shorter of the two, since the script's frame may have another length than the
            // block: with 512 in the block and 256 in the frame, 256 samples are copied.
            const int32_t count = std::min(BlockCount(block), frame->count);
            if (count > 0 && frame->samples != nullptr)
                std::memcpy(frame->samples, reinterpret_cast<const uint8_t*>(block) + 4,
                            4 * size_t(count));
        }
        auto* event = new CTimedEventValue(this);
        event->m_value = object;
        event->m_time = engine->GetTime();
        event->m_connector = output;
        engine->ScheduleEvent(event);
    }
}

void CInstExternalDll::TriggerPlainOutputs()
{
    const int32_t passId = NewPassId();
    // Walks a copy of the list, so that a trigger which changes the connectors does not disturb
    // the loop.
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        if (output->GetType() != kCtValue && output->GetType() != kCtInvisible)
            output->L2R_TriggerId(passId);
}

// Returns true when the change has been or already was passed on. False means the caller applies
// it at once, because this thread holds the GUI state or there is no engine.
bool CInstExternalDll::HandToGuiThread(int index)
{
    CSynth* engine = GetSynth();
    if (engine == nullptr || CInstAudioDeferred::HoldsGuiState())
        return false;
    // One event carries every input marked before it runs.
    if (m_settingInputs.fetch_or(1u << index, std::memory_order_acq_rel) != 0)
        return true;
    auto* handed = new CTimedEventCustom(
        this,
        [this]()
        {
            // Emptied before the inputs are applied: a trigger that arrives meanwhile finds 0 and
            // schedules an event of its own.
            uint32_t inputs = m_settingInputs.exchange(0, std::memory_order_acq_rel);
            // Goes through the marked inputs in ascending order, so a mask of 5 applies inputs 0
            // and 2. Each value is read now, so several triggers of one input end in its latest
            // value.
            for (int input = 0; inputs != 0; ++input, inputs >>= 1)
                if ((inputs & 1u) != 0)
                    ApplySettingInput(NewPassId(), input);
        },
        []() {}, "DllSettings");
    handed->m_time = engine->GetTime();
    engine->ScheduleGuiEvent(handed);
    return true;
}

void CInstExternalDll::L2R_TriggerId(int32_t passId, int index)
{
    // Relies on the setting inputs being numbered without a gap from kPathInput to kUnloadInput.
    if (index >= kPathInput && index <= kUnloadInput)
    {
        if (!HandToGuiThread(index))
            ApplySettingInput(passId, index);
        return;
    }
    switch (index)
    {
    case kRunInput:
        CallFunction(false);
        return;
    // A script run arrives as an event in T_Event; answering the trigger too would run the
    // function twice.
    case kScriptRunInput:
        return;
    default:
        // A row's value is read and stored at its trigger; the function sees it at the next run.
        if (RowOf(index) >= 0)
            ReadRowInput(passId, RowOf(index));
        return;
    }
}

void CInstExternalDll::ApplySettingInput(int32_t passId, int index)
{
    switch (index)
    {
    case kPathInput:
    {
        m_dllPath = GetInput(kPathInput)->GetString(passId);
        // Resolved before the lock, so that the mutex covers the assignment alone.
        std::string resolved =
            m_dllPath.empty() ? std::string() : ResolveSchematicFilePath(*this, m_dllPath);
        {
            // A run of another thread reads it.
            std::lock_guard lock(m_mutex);
            m_resolvedPath = std::move(resolved);
        }
        // In memory mode a new path means a new image; in file mode UpdateFunctionState below
        // binds to the new library.
        if (m_inMemory)
            LoadImageFromFile();
        UpdateLoadedState(passId);
        UpdateFunctionState(passId);
        return;
    }
    case kFunctionInput:
    {
        // The request runs other components, so it is finished before the mutex is taken.
        std::string name = GetInput(kFunctionInput)->GetString(passId);
        {
            std::lock_guard lock(m_mutex);
            m_functionName = std::move(name);
        }
        UpdateFunctionState(passId);
        return;
    }
    case kMemoryInput:
    {
        const bool inMemory = GetInput(kMemoryInput)->GetBoolean(passId);
        // A trigger that keeps memory mode keeps the image held, which may be the saved one of
        // a file long gone.
        if (inMemory && m_inMemory && m_memoryModule != nullptr)
            return;
        {
            std::lock_guard lock(m_mutex);
            // Set first, because the calls below choose their way by it.
            m_inMemory = inMemory;
        }
        Unload();
        LoadImageFromFile();
        UpdateLoadedState(passId);
        UpdateFunctionState(passId);
        GetOutput(kMemoryOutput)->L2R_TriggerId(passId);
        return;
    }
    case kUnloadInput:
    {
        Unload();
        // Set by hand: UpdateLoadedState would still find the file on the disk and report the
        // library as available.
        m_dllLoaded = false;
        m_functionFound = false;
        GetOutput(kLoadedOutput)->L2R_TriggerId(passId);
        GetOutput(kFunctionOutput)->L2R_TriggerId(passId);
        return;
    }
    default:
        return;
    }
}

void CInstExternalDll::UpdateOutputs()
{
    for (int index = 0; index < int(m_inputs.size()); ++index)
    {
        // These inputs act rather than hold a value; a refresh must not unload the library or run
        // the function.
        if (index == kUnloadInput || index == kRunInput || index == kScriptRunInput)
            continue;
        // In memory mode the inputs up to kMemoryInput are passed over, so a refresh keeps the
        // image saved with the schematic instead of reading the file again.
        if (m_inMemory && index <= kMemoryInput)
            continue;
        if (RowOf(index) >= 0 && RowType(RowOf(index)) == kCtValue)
            continue;
        L2R_TriggerId(NewPassId(), index);
    }
}

// Values of the outputs -------------------------------------------------------------------------

void CInstExternalDll::EditPassValues(const std::function<void(std::vector<CPassValue>&)>& edit)
{
    // The lists of all threads are changed from here, the audio thread's among them, so the
    // engine's lock is taken when there is an engine.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_passValues.ForEach(edit);
}

// Gives the calling thread's cell for an output, emptied when a new pass begins. Within a pass
// repeated requests get the same decoded value; its pointer ends with the next pass that asks for
// this output.
CInstExternalDll::CPassValue& CInstExternalDll::PassValueFor(int index, int32_t passId)
{
    std::vector<CPassValue>& cells = m_passValues.OfThisThread(GetSynth());
    // Lengthening may move the cells, but the values sit behind pointers of their own, so arrays
    // already given out stay where they are.
    if (cells.size() < m_outputs.size())
        cells.resize(m_outputs.size());
    CPassValue& cell = cells[size_t(index)];
    if (cell.passId != passId)
    {
        cell.Clear();
        cell.passId = passId;
    }
    return cell;
}

bool CInstExternalDll::R2L_GetBoolean(int32_t passId, int index)
{
    switch (index)
    {
    case kLoadedOutput:
        return m_dllLoaded;
    case kFunctionOutput:
        return m_functionFound;
    case kMemoryOutput:
        return m_inMemory;
    default:
        break;
    }
    const int row = RowOf(index);
    if (row < 0)
        return false;
    const int type = RowType(row);
    // Numbers count as true through their integer value, so a float of 0.5 is false.
    if (type == kCtFloat || type == kCtInt)
        return R2L_GetInt(passId, index) != 0;
    std::lock_guard lock(m_mutex);
    // Looks at the low byte alone, because a library that stores a one-byte boolean leaves the
    // rest of the slot as it was: 0x100 is false, 0x101 is true.
    return type == kCtBoolean && (m_outputSlots[size_t(row)] & 0xFF) != 0;
}

int32_t CInstExternalDll::R2L_GetInt(int32_t passId, int index)
{
    const int row = RowOf(index);
    // No endless loop with R2L_GetBoolean: for an index outside the rows that method answers
    // without coming back here.
    if (row < 0)
        return R2L_GetBoolean(passId, index) ? 1 : 0;
    switch (RowType(row))
    {
    case kCtInt:
    {
        std::lock_guard lock(m_mutex);
        return int32_t(ExternalDllSlotBits(m_outputSlots[size_t(row)]));
    }
    case kCtFloat:
        // The library's float may be no number or lie outside the integer's range.
        return TruncateToInt32(R2L_GetFloat(passId, index));
    case kCtBoolean:
        return R2L_GetBoolean(passId, index) ? 1 : 0;
    default:
        return 0;
    }
}

float CInstExternalDll::R2L_GetFloat(int32_t passId, int index)
{
    const int row = RowOf(index);
    // Other types go through the integer, which is 0 for types without a number.
    if (row < 0 || RowType(row) != kCtFloat)
        return float(R2L_GetInt(passId, index));
    std::lock_guard lock(m_mutex);
    const uint32_t bits = ExternalDllSlotBits(m_outputSlots[size_t(row)]);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::string CInstExternalDll::R2L_GetString(int32_t, int index)
{
    const int row = RowOf(index);
    if (row < 0 || RowType(row) != kCtString)
        return {};
    std::lock_guard lock(m_mutex);
    // Copied while the mutex is held, since the next run may overwrite the buffer the slot points
    // to.
    return SlotText(m_outputSlots[size_t(row)]);
}

CInst::IntArray* CInstExternalDll::R2L_GetIntArray(int32_t passId, int index)
{
    const int row = RowOf(index);
    if (row < 0 || RowType(row) != kCtIntArray)
        return nullptr;
    CRequestLock requestLock(GetSynth());
    CPassValue& cell = PassValueFor(index, passId);
    // Decoded at the first request of a pass; further requests of the same pass on this thread
    // skip the copy.
    if (!cell.ints)
    {
        cell.ints = std::make_unique<IntArray>();
        std::lock_guard lock(m_mutex);
        ReadBlock(m_outputSlots[size_t(row)], *cell.ints);
    }
    return cell.ints.get();
}

CInst::FloatArray* CInstExternalDll::R2L_GetFloatArray(int32_t passId, int index)
{
    const int row = RowOf(index);
    if (row < 0 || RowType(row) != kCtFloatArray)
        return nullptr;
    CRequestLock requestLock(GetSynth());
    CPassValue& cell = PassValueFor(index, passId);
    if (!cell.floats)
    {
        cell.floats = std::make_unique<FloatArray>();
        std::lock_guard lock(m_mutex);
        ReadBlock(m_outputSlots[size_t(row)], *cell.floats);
    }
    return cell.floats.get();
}

CInst::StringArray* CInstExternalDll::R2L_GetStringArray(int32_t passId, int index)
{
    const int row = RowOf(index);
    if (row < 0 || RowType(row) != kCtStringArray)
        return nullptr;
    CRequestLock requestLock(GetSynth());
    CPassValue& cell = PassValueFor(index, passId);
    if (!cell.strings)
    {
        cell.strings = std::make_unique<StringArray>();
        std::lock_guard lock(m_mutex);
        const uintptr_t block = m_outputSlots[size_t(row)];
        // The count is already limited by BlockCount; the copy below may still stop earlier, at
        // the limit in bytes.
        const int32_t count = BlockCount(block);
        if (!CopyTextsWithinBytes(
                count,
                [&](int64_t i)
                { return ExternalDllStringAt(reinterpret_cast<void*>(block), int32_t(i)); },
                *cell.strings) &&
            block != m_cutStringBlock)
        {
            // Once for each block the library gives, not for each request of it.
            m_cutStringBlock = block;
            platform::LogF("%s (type %d): the library's string array of %d elements passes the "
                           "%lld bytes an array holds; the %zu strings within it are taken",
                           GetName().c_str(), int(GetTypeId()), count,
                           static_cast<long long>(kMaxArrayBytes), cell.strings->size());
        }
    }
    return cell.strings.get();
}

platform::Bitmap* CInstExternalDll::R2L_GetBitmap(int32_t passId, int index)
{
    const int row = RowOf(index);
    if (row < 0 || RowType(row) != kCtBitmap)
        return nullptr;
    CRequestLock requestLock(GetSynth());
    CPassValue& cell = PassValueFor(index, passId);
    if (!cell.bitmap)
    {
        std::lock_guard lock(m_mutex);
        // A slot without a usable bitmap leaves the cell null, and a further request in the same
        // pass tries again.
        cell.bitmap = ReadBitmapBlock(m_outputSlots[size_t(row)]);
    }
    return cell.bitmap.get();
}

// Stored data -----------------------------------------------------------------------------------

void CInstExternalDll::Save(platform::Archive& archive)
{
    // The path is written as it was given, not as resolved, so that Load can resolve it against
    // the place the schematic is in then. The order must match Load.
    archive << m_dllPath << m_functionName << int32_t(m_rowCount);
    for (int row = 0; row < m_rowCount; ++row)
        archive << int16_t(RowType(row)) << GetInput(kFirstRow + row)->GetName();
    const bool withImage = m_inMemory && !m_image.empty();
    // A flag byte tells Load whether a size and the bytes of the library follow.
    archive << uint8_t(withImage ? 1 : 0);
    if (!withImage)
        return;
    archive << uint32_t(m_image.size());
    archive.Write(m_image.data(), m_image.size());
}

void CInstExternalDll::Load(platform::Archive& archive, int version)
{
    int32_t rows = 0;
    archive >> m_dllPath >> m_functionName >> rows;
    // A row is at least its type and the length of its name.
    if (rows < 0)
        platform::ThrowFileCorrupted();
    archive.CheckCount(uint64_t(rows), 3);
    for (int32_t row = 0; row < rows; ++row)
    {
        int16_t type = 0;
        std::string name;
        archive >> type >> name;
        if (!IsRowType(type))
            platform::ThrowFileCorrupted();
        AddRowConnectors(type, name);
    }
    m_resolvedPath = m_dllPath.empty() ? std::string() : ResolveSchematicFilePath(*this, m_dllPath);
    // Data from before this version ends after the rows, so the flag must not be read.
    if (version >= kMemoryModeVersion)
    {
        uint8_t withImage = 0;
        archive >> withImage;
        if (withImage != 0)
        {
            uint32_t size = 0;
            archive >> size;
            // Checked before the resize, so that a damaged size is noticed before memory is taken
            // for it.
            archive.CheckCount(size);
            FreeMemoryModule();
            m_image.resize(size);
            archive.Read(m_image.data(), m_image.size());
            m_inMemory = true;
        }
    }
    if (!m_image.empty())
    {
        // Loaded on the spot, since the image is at hand. If it fails, the image and the mode
        // stay, and Save writes the same bytes again.
        m_memoryModule =
            LoadMemoryDll(m_image.data(), m_image.size(), GetPathFileName(m_resolvedPath));
        m_dllLoaded = m_memoryModule != nullptr;
        m_functionFound = m_memoryModule != nullptr &&
                          GetMemoryDllProc(m_memoryModule, m_functionName.c_str()) != nullptr;
    }
    // In this order: AllocValueArrays overwrites the slots without freeing them.
    FreeAllValues();
    AllocValueArrays();
    const size_t outputs = m_outputs.size();
    EditPassValues(
        [outputs](std::vector<CPassValue>& cells)
        {
            cells.clear();
            cells.resize(outputs);
        });
}

// Geometry, drawing and the row handle ----------------------------------------------------------

platform::RectF CInstExternalDll::GetRect(float zoom)
{
    platform::RectF rect = CInst::GetRect(zoom);
    if (GetSymbol() == nullptr)
        return rect;
    // The longer side decides, as inputs and outputs need not be equal in number. With 8 on the
    // longer side the height is 2 * 8 + 2 + 1 = 19 units, the last one for the handle.
    const size_t rows = std::max(m_inputs.size(), m_outputs.size());
    rect.Height = (kRowHeight * float(rows) + 2.0f + kHandleHeight) * zoom;
    return rect;
}

void CInstExternalDll::SizeBody()
{
    // The background and the outline follow the rows; the descriptor is shared by every
    // component of the type, so it is sized again before each use.
    if (m_symbol != nullptr)
        SizeGrowingBody(*this, m_symbol->GetWidth() - 2);
}

void CInstExternalDll::AddOutlineToPath(platform::GraphicsPath* path, platform::PointF position,
                                        float zoom)
{
    SizeBody();
    CInst::AddOutlineToPath(path, position, zoom);
}

void CInstExternalDll::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                              const platform::RectF* clip, uint32_t flags)
{
    SizeBody();
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstExternalDll::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || GetSymbol() == nullptr)
        return;
    // The row handle is a chip below the rows: a framed plate with two rows of three pins, in
    // the active colours while it is dragged.
    const platform::RectF body = GetRect(1.0f);
    // The rectangle contains the component's own position; taking m_y off makes the edge relative,
    // and the position to draw at is added below.
    const float top = body.Y - float(m_y) + body.Height - kHandleHeight;
    const platform::RectF plate{(position.X + body.X - float(m_x) + 1.0f) * zoom,
                                (position.Y + top) * zoom, (body.Width - 2.0f) * zoom,
                                (kHandleHeight - 0.125f) * zoom};
    const int32_t active = m_dragging ? kStyleDllGripperActiveOffset : 0;
    platform::SolidBrush fill{
        platform::Color(GetSchematicColour(kStyleDllGripperBackground + active))};
    platform::Pen outline{platform::Color(GetSchematicColour(kStyleDllGripperBorder + active)),
                          0.1f * zoom};
    graphics->FillRectangle(&fill, plate);
    graphics->DrawRectangle(&outline, plate);
    platform::SolidBrush pin{
        platform::Color(GetSchematicColour(kStyleDllGripperForeground + active))};
    const float size = 0.15f * zoom;
    // The pins are centred on the plate: columns 2.5 pin widths apart, lines at one and two thirds
    // of its height.
    for (int line = 0; line < 2; ++line)
        for (int column = 0; column < 3; ++column)
            graphics->FillRectangle(
                &pin, plate.X + plate.Width / 2 + float(column - 1) * 2.5f * size - size / 2.0f,
                plate.Y + plate.Height * float(line + 1) / 3.0f - size / 2.0f, size, size);
}

CMouseTarget* CInstExternalDll::GetMouseTarget(platform::PointF point)
{
    const platform::RectF rect = GetRect(1.0f);
    const float handleTop = rect.Y - float(m_y) + rect.Height - kHandleHeight;
    // Tests the height alone, with the point relative to the component, so the handle reacts over
    // its full width.
    if (point.Y < handleTop || point.Y > handleTop + kHandleHeight)
        return nullptr;
    m_mouseTarget.m_code = -1;
    m_mouseTarget.m_text = ComponentText(21286, "Drag to add or remove rows");
    return &m_mouseTarget;
}

void CInstExternalDll::OnMouse(CMouseEventInfo& event)
{
    if (!IsEditingRunMode())
        return;
    const platform::PointF point{event.m_point.X - float(m_x), event.m_point.Y - float(m_y)};
    switch (event.m_kind)
    {
    case kMouseLeftDown:
        if (m_dragging || GetMouseTarget(point) == nullptr)
            return;
        // With the mouse captured, the moves keep coming after the pointer has left the handle.
        if (CSynth* engine = GetSynth())
            engine->CaptureMouse();
        m_dragging = true;
        m_grabOffset = point.Y;
        m_dragOffset = 0;
        event.m_handled = true;
        return;
    case kMouseCapturedMove:
        if (m_dragging)
        {
            // Passes the whole distance since the button went down; DragRows subtracts what it has
            // already turned into rows.
            DragRows(point.Y - m_grabOffset);
            event.m_handled = true;
        }
        return;
    case kMouseCaptureEnded:
    case kMouseLeftUp:
        if (!m_dragging)
            return;
        // Cleared before the capture is released, so that a capture-ended event which follows
        // finds no drag and returns.
        m_dragging = false;
        m_dragOffset = 0;
        platform::WindowSystem::Get().ReleaseCapture();
        if (CSynth* engine = GetSynth())
            engine->RequestRedraw(this, nullptr, false);
        event.m_handled = true;
        return;
    default:
        return;
    }
}

void CInstExternalDll::SendConnectorCommands(
    const std::vector<std::pair<int, std::string>>& commands)
{
    // Without a schematic window no command runs; DragRows then sees an unchanged number of inputs
    // and stops.
    CSynth* engine = GetSynth();
    if (engine != nullptr && engine->m_schematicWnd != nullptr)
        engine->m_schematicWnd->OnConnectorCommands(CInstHandle(this), commands);
}

void CInstExternalDll::DragRows(float offset)
{
    // The part of the drag not yet turned into rows. A pull of 5 units adds two rows and leaves 1;
    // a move on to 6 leaves 2 and adds a third.
    float rest = offset - m_dragOffset;
    bool removedLinked = false;
    bool changed = false;
    while (rest >= kRowHeight)
    {
        const int rowsBefore = m_rowCount;
        const int inputs = int(m_inputs.size());
        // The row's input, then its output after the last output (counted with the new input):
        // one undo step, so that no undo leaves an input without its output.
        SendConnectorCommands({{inputs - 1, "*Add"}, {inputs + int(m_outputs.size()), "*Add$"}});
        // The command changed nothing. The distance stays uncounted, so a later move tries again.
        if (int(m_inputs.size()) == inputs)
            break;
        // The new row copies the type of the one above; the first starts as Float.
        const int type = rowsBefore == 0 ? kCtFloat : RowType(rowsBefore - 1);
        // Before the type is set: SetInputType finds the row through m_rowCount, which must
        // already include it.
        ResizeValueArrays();
        SetInputType(int(m_inputs.size()) - 1, type);
        m_dragOffset += kRowHeight;
        rest -= kRowHeight;
        changed = true;
    }
    // Stops at zero rows, so that the fixed inputs are not deleted.
    while (rest <= -kRowHeight && m_rowCount > 0)
    {
        const int inputs = int(m_inputs.size());
        CInstHandle handle(this);
        // Asked before the deletion, as the connector is gone afterwards.
        const bool linked = handle.HasLink(inputs - 1, 0);
        // Outputs are numbered behind the inputs, so the output goes first and the input's number
        // stays valid: with 10 inputs and 8 outputs, 17 is deleted and then 9.
        SendConnectorCommands(
            {{inputs + int(m_outputs.size()) - 1, "*Delete"}, {inputs - 1, "*Delete$"}});
        if (int(m_inputs.size()) == inputs)
            break;
        ResizeValueArrays();
        removedLinked = linked;
        m_dragOffset -= kRowHeight;
        rest += kRowHeight;
        changed = true;
    }
    if (!changed)
        return;
    if (CSynth* engine = GetSynth())
        engine->RequestRedraw(removedLinked ? nullptr : this, nullptr, false);
}
