#pragma once
// Calls a function exported by a user's library (see ExternalDllAbi.h). The user names the
// library and the function and adds rows, each an input and an output of one type and name;
// a run calls the function once with the row inputs converted into slots and sends what it
// left in the output slots. The library is loaded by path through the engine's library cache,
// or, in memory mode, read into memory, loaded from there and saved with the schematic, so
// that an exported plug-in carries it.
//
// Fixed connectors: inputs 0 path, 1 function name, 2 memory mode, 3 unload, 4 run, 5 run
// with script frames delivered; outputs 0 library available, 1 function exported, 2 memory
// mode. Rows follow from index 6 on both sides.
//
// The path is resolved like a file component's: a relative folder against the schematic's
// folder, a bare file name into it.
//
// The library, its function and the names belong to the GUI thread (or a holder of the GUI
// lock, as a load is): a trigger of inputs 0 to 3 on another thread reaches them through the
// GUI queue. The library is loaded and the function looked up once per change of path,
// function or mode, and the answer kept for the runs of every thread; a run that finds no
// answer (after an unload) on another thread goes to the GUI thread, so no library is ever
// loaded or unloaded on the audio thread. A library not yet in the engine's cache, and in
// memory mode the file's image, is loaded after the pass that asked, and put in place (the
// outputs triggered, the runs asked for meanwhile done) in a later pass.

#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "hardware/ExternalDllComponent.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "script/RubyThreadEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CFrameEventSamples;
class CMemoryDll;

class CInstExternalDll : public CInst, public IExternalDllComponent
{
public:
    static constexpr int16_t kTypeId = 1070;
    static constexpr int kFirstRow = 6;
    // Inputs.
    static constexpr int kPathInput = 0;
    static constexpr int kFunctionInput = 1;
    static constexpr int kMemoryInput = 2;
    static constexpr int kUnloadInput = 3;
    static constexpr int kRunInput = 4;
    static constexpr int kScriptRunInput = 5;
    // Outputs.
    static constexpr int kLoadedOutput = 0;
    static constexpr int kFunctionOutput = 1;
    static constexpr int kMemoryOutput = 2;
    // The format version from which the memory mode is stored.
    static constexpr int kMemoryModeVersion = 135;
    // Frames that reach a Value row on the audio thread and need the script (a new size) go on
    // to the GUI thread in pooled blocks: the blocks reserved for that, and the longest frame
    // handed over (two blocks' worth; longer ones are cut).
    static constexpr int32_t kHandedBlocks = 8;
    static constexpr int32_t kMaxHandedSamples = 8192;

    CInstExternalDll(CInstCustom* parent, platform::PointF position);
    // Frees every row value, the memory module and the image.
    ~CInstExternalDll() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Re-applies the inputs but the triggers and Value rows (in memory mode also 0 to 2).
    void UpdateOutputs() override;

    // Two grid units a row and two more, and the handle below.
    platform::RectF GetRect(float zoom) override;
    // A row input's new type frees its value and goes to the output as well.
    void SetInputType(int index, int type) override;
    bool CanEditInput(int index) override;
    bool CanEditOutput(int index) override;
    int GetFirstEditableInput() override;
    int GetFirstEditableOutput() override;
    bool CanChangeInputType(int index) override;
    void GetInputTypes(std::vector<int>& types, int index) override;
    void OnRemoveInput(int index) override;
    void OnInsertInput(int index) override;
    // Keep the cells of values built for the outputs in step with the outputs.
    void OnRemoveOutput(int index) override;
    void OnInsertOutput(int index) override;

    // The background and the outline grow with the rows.
    void AddOutlineToPath(platform::GraphicsPath* path, platform::PointF position,
                          float zoom) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // The row handle drawn as a chip.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // The row handle: a press captures the mouse, every two grid units of dragging add or
    // remove a row through the schematic window's connector commands.
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;

    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Input 5 runs with script delivery; a Value row takes a script frame.
    void T_Event(CTimedEventBase* event, int index) override;

    // IExternalDllComponent: the resolved path; the engine freed the library.
    std::string GetDllPath() const override { return m_resolvedPath; }
    void OnDllFreed() override { ResetOutputs(); }

    // Calls the function (when the component has an engine), then sends the row outputs;
    // with deliverFrames the Value rows' frames go out as timed events instead. A run that
    // needs the library looked up again, on a thread that does not own it, goes to the GUI
    // thread.
    void CallFunction(bool deliverFrames);
    void Unload();
    // Unless in memory mode, clears the output slots; fires outputs 0 and 1.
    void ResetOutputs();

    int GetRowCount() const { return m_rowCount; }
    bool IsInMemoryMode() const { return m_inMemory; }
    bool IsDllLoaded() const { return m_dllLoaded; }
    bool IsFunctionFound() const { return m_functionFound; }
    const std::vector<uint8_t>& GetImage() const { return m_image; }
    // The slots as the function sees them; for tests.
    uintptr_t GetInputSlot(int row) const;
    uintptr_t GetOutputSlot(int row) const;

private:
    // Sizes the shared descriptor's background and title to this component's rows.
    void SizeBody();

    // A value built for an output, kept while requests carry the same pass id.
    struct CPassValue
    {
        void Clear();
        int32_t passId = -1;
        std::unique_ptr<IntArray> ints;
        std::unique_ptr<FloatArray> floats;
        std::unique_ptr<StringArray> strings;
        std::unique_ptr<platform::Bitmap> bitmap;
    };
    // The script frame a Value row hands on, kept alive as a global script value. The value is
    // made before the frame takes its row and let go only after it has left it, both on the
    // interpreter thread: while a row holds it, it stays as it is.
    struct CRowFrame
    {
        ScriptValue object = kScriptNil;
        // Held while the frame's samples change size (on the interpreter thread) and while a
        // run copies into them.
        std::mutex samplesLock;
    };

    int RowOf(int index) const;
    int RowType(int row);
    // The calling thread's cell of the output for the pass id, emptied for a new pass id;
    // called under the request's lock (CRequestLock). A paint has cells of its own.
    CPassValue& PassValueFor(int index, int32_t passId);
    // Applies the edit to every thread's cells under the audio mutex.
    void EditPassValues(const std::function<void(std::vector<CPassValue>&)>& edit);
    void AddRowConnectors(int type, const std::string& name);
    void SendOutputs(bool deliverFrames);
    // A run; onGuiSide when the calling thread may look the library up.
    void Run(bool deliverFrames, bool onGuiSide);
    // Hands a run to the GUI thread, after the frames and runs already on their way.
    void HandRunOver(bool deliverFrames);
    // Inputs 0 to 3 on a thread that does not own the library: marks the input and answers
    // true; the GUI queue applies the marked inputs with a fresh pass id.
    bool HandToGuiThread(int index);
    void ApplySettingInput(int32_t passId, int index);
    // Loads the library through the engine's cache and looks the function up, for the runs;
    // on the library's owner only.
    void Bind();
    void TriggerPlainOutputs();
    void LoadImageFromFile();
    void UpdateLoadedState(int32_t passId);
    // With bind, the function is looked up again first.
    void UpdateFunctionState(int32_t passId, bool bind = true);

    // A load after the pass: the library of the path, or in memory mode the file's image and
    // the module loaded from it.
    struct LoadAsk
    {
        std::string path;
        std::string pluginFolder;
        bool inMemory = false;
        bool operator==(const LoadAsk&) const = default;
    };
    struct LibraryFree
    {
        void operator()(void* library) const;
    };
    struct ModuleFree
    {
        void operator()(CMemoryDll* module) const;
    };
    // What is not taken is freed after the pass.
    struct Loaded
    {
        LoadAsk ask;
        std::unique_ptr<void, LibraryFree> library;
        std::vector<uint8_t> image;
        std::unique_ptr<CMemoryDll, ModuleFree> module;
    };
    static Loaded LoadAside(LoadAsk& ask);
    void RequestLoad();
    // In memory mode, the image asked for is on its way (a run then waits for it). Under
    // m_mutex.
    bool IsImageLoading();
    // The pass after a load: the library goes to the engine's cache and the function is looked
    // up, or the image and module take their place; then the runs that waited.
    void TakeLoaded(Loaded& loaded);
    // The image and module of a memory-mode load; without a module memory mode ends.
    void TakeImage(Loaded& loaded);
    void ResizeValueArrays();
    void FreeRowValue(int row);
    void FreeAllValues();
    void AllocValueArrays();
    void FreeMemoryModule();
    void ReadRowInput(int32_t passId, int row);
    void TakeFrame(int row, const CFrameEventSamples& incoming);
    // The row's frame; null for a row that is not there.
    std::shared_ptr<CRowFrame> RowFrame(int row);
    // Makes the script value of the row's frame, which had none, without the mutex; the row's
    // frame after that (null when the value could not be made).
    std::shared_ptr<CRowFrame> MakeRowFrame(int row, const std::shared_ptr<CRowFrame>& empty);
    // Hands a frame that left its row to the interpreter, which lets its value go; no wait.
    static void LetGoOfFrame(std::shared_ptr<CRowFrame> frame);
    // On the audio thread: copies the samples into the row's block when it has their size,
    // else hands them to the GUI thread; it neither waits nor allocates.
    void TakeFrameOnAudioThread(int row, int index, const CFrameEventSamples& incoming);
    // A run of the script input on the audio thread: at once, unless frames handed to the GUI
    // thread are still on their way or the slots are busy; then it follows them there, in order.
    void RunOnAudioThread();
    void DragRows(float offset);
    // Connector commands to the schematic window, as one undo step.
    void SendConnectorCommands(const std::vector<std::pair<int, std::string>>& commands);

    std::vector<uintptr_t> m_inputSlots;
    std::vector<uintptr_t> m_outputSlots;
    // The last output block whose strings passed an array's bytes (logged once); under m_mutex.
    uintptr_t m_cutStringBlock = 0;
    int m_rowCount = 0;
    std::string m_dllPath;
    // m_dllPath through the path parser; the engine's cache knows the library by it.
    std::string m_resolvedPath;
    std::string m_functionName;
    // What Bind found, under m_mutex: whether it ran since the last change or unload, whether
    // the library loaded, and the function's address.
    bool m_bound = false;
    bool m_libraryBound = false;
    void* m_function = nullptr;
    // Inputs 0 to 3 triggered on another thread, waiting for the GUI queue (a bit each).
    std::atomic<uint32_t> m_settingInputs{0};
    // Guards both slot arrays, the frames and the call. Its holder never waits for the
    // interpreter: a script that reads the outputs takes it.
    std::recursive_mutex m_mutex;
    // The values built for requests, one set for each requesting thread, which reads its own
    // until its next request, whatever other threads ask meanwhile.
    CThreadAnswers<std::vector<CPassValue>> m_passValues;
    // Shared with the interpreter's calls that resize or let go of a frame after it left.
    std::vector<std::shared_ptr<CRowFrame>> m_frames;
    // Frames and runs handed to the GUI thread and not taken yet: while there are any, later
    // frames and runs follow them there, so that the function sees them in order.
    std::atomic<int32_t> m_framesHanded{0};
    bool m_dragging = false;
    float m_dragOffset = 0;
    float m_grabOffset = 0;
    bool m_dllLoaded = false;
    bool m_functionFound = false;
    std::vector<uint8_t> m_image;
    CMemoryDll* m_memoryModule = nullptr;
    bool m_inMemory = false;
    CMouseTarget m_mouseTarget;
    // Runs asked for while the library loads, done after it (bit 0 a plain run, bit 1 one
    // with the frames delivered).
    uint32_t m_runsAfterLoad = 0;
    COutsidePassWork<LoadAsk, Loaded> m_load;
    // The load asked for last, while it is on its way: the same ask again (a run while the
    // library loads) waits for it instead of loading it twice.
    LoadAsk m_askedLoad;
};
