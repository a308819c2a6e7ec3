// The script component's own data in the schematic stream, the script's saved state, and the
// default code file.

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>

namespace
{

// The stream versions at which the fields appeared.
constexpr int kConnectorsVersion = 116;
constexpr int kStateVersion = 118;
constexpr int kPaneHeightsVersion = 119;
constexpr int kSwitchVersion = 120;
constexpr int kMarkValuesVersion = 144;
constexpr int kMarkPairsVersion = 153;

// The largest inner width or height of the body, in grid units.
constexpr float kMaximumBodySize = 32000.0f;

// The least stored size of a connector: its 16-bit type and an empty name's length byte.
constexpr uint64_t kStoredConnectorSize = 3;

bool MayRunStateEvents()
{
    return GetPreferences().m_allowSaveIoWhenRubyOff;
}

template <typename Connector>
void SaveConnectors(platform::Archive& archive, const std::vector<Connector*>& connectors)
{
    for (Connector* connector : connectors)
    {
        archive << static_cast<int16_t>(connector->GetType());
        archive << connector->GetName();
    }
}

// Reads the stored connectors into the list: surplus ones go, existing ones are reused, new
// ones are made; each takes its stored type and name.
template <typename Connector, typename Make>
void LoadConnectors(platform::Archive& archive, std::vector<Connector*>& connectors, int32_t count,
                    const std::vector<int>& allowedTypes, Make make)
{
    while (connectors.size() > static_cast<size_t>(count))
    {
        delete connectors.back();
        connectors.pop_back();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int16_t type = 0;
        std::string name;
        archive >> type >> name;
        if (std::find(allowedTypes.begin(), allowedTypes.end(), type) == allowedTypes.end())
            platform::ThrowFileCorrupted();
        if (static_cast<size_t>(i) < connectors.size())
            connectors[i]->SetIndex(i);
        else
            connectors.push_back(make(i));
        connectors[i]->SetType(type);
        connectors[i]->SetName(name);
    }
}

// Connector rows sit at the 16-bit offsets 2 * i + 1.
constexpr int32_t kMaximumConnectors = (INT16_MAX - 1) / 2;

// Reads a count that a stream gives for elements of at least the size.
int32_t ReadCount(platform::Archive& archive, uint64_t elementSize)
{
    int32_t count = 0;
    archive >> count;
    if (count < 0)
        platform::ThrowFileCorrupted();
    archive.CheckCount(static_cast<uint64_t>(count), elementSize);
    return count;
}

// The file system's (UTF-8) name of the default code file.
std::string DefaultCodePath()
{
    return NativePath(GetScriptSnippetFolder() + "/{default}.txt");
}

} // namespace

void CInstRubyEdit::Save(platform::Archive& archive)
{
    archive << GetCode();
    archive << m_bodyWidth << m_bodyHeight << m_consoleHeight << m_restoreConsoleHeight;
    archive << static_cast<uint8_t>(IsInErrorState() ? 1 : 0);
    archive << static_cast<int32_t>(m_inputs.size()) << static_cast<int32_t>(m_outputs.size());
    SaveConnectors(archive, m_inputs);
    SaveConnectors(archive, m_outputs);

    // Without an answer from doSave (the component off, the interpreter off or busy) the
    // state last loaded or answered is written again, so that saving loses nothing.
    auto answer = std::make_shared<std::string>();
    auto answered = std::make_shared<bool>(false);
    RunThreadEvent(new CRubyThreadEventCustom(
        "Save", [this, answer, answered] { *answered = RunSaveLoad(*answer, false); }, this,
        MayRunStateEvents()));
    if (*answered)
        m_savedState = std::move(*answer);
    archive << static_cast<int32_t>(m_savedState.size());
    if (!m_savedState.empty())
        archive.Write(m_savedState.data(), m_savedState.size());

    const std::map<int32_t, int32_t> marks = GetMarks();
    archive << static_cast<int32_t>(marks.size());
    for (const auto& [line, value] : marks)
        archive << line << value;
}

void CInstRubyEdit::Load(platform::Archive& archive, int version)
{
    std::string code;
    archive >> code;
    {
        std::lock_guard lock(m_codeLock);
        m_code = code;
        ++m_codeVersion;
        m_codeLoaded = true;
    }
    float width = 0;
    float height = 0;
    archive >> width >> height;
    // The body takes its size before the connectors are read, so the least height follows
    // the connectors the component had until now.
    if (std::isfinite(width) && std::isfinite(height))
        SetBodySize(width, height);
    if (version >= kPaneHeightsVersion)
    {
        float consoleHeight = 0;
        float restoreConsoleHeight = 0;
        archive >> consoleHeight >> restoreConsoleHeight;
        // Kept as stored: drawing fits the pane into the body.
        if (std::isfinite(consoleHeight) && std::isfinite(restoreConsoleHeight))
        {
            m_consoleHeight = consoleHeight;
            m_restoreConsoleHeight = restoreConsoleHeight;
        }
    }
    if (version >= kSwitchVersion)
    {
        uint8_t off = 0;
        archive >> off;
        bool errorState = off == 1;
        const CPreferences& preferences = GetPreferences();
        if (preferences.m_forceOnAllRubyComponents)
            errorState = false;
        if (preferences.m_forceOffAllRubyComponents)
            errorState = true;
        m_errorState.store(errorState, std::memory_order_relaxed);
    }
    if (version >= kConnectorsVersion)
    {
        const int32_t inputs = ReadCount(archive, kStoredConnectorSize);
        const int32_t outputs = ReadCount(archive, kStoredConnectorSize);
        archive.CheckCount(static_cast<uint64_t>(inputs) + static_cast<uint64_t>(outputs),
                           kStoredConnectorSize);
        if (inputs > kMaximumConnectors || outputs > kMaximumConnectors)
            platform::ThrowFileCorrupted();
        std::vector<int> types;
        GetInputTypes(types, 0);
        LoadConnectors(archive, m_inputs, inputs, types,
                       [this](int i)
                       { return new CConnectorIn(this, i, -1, static_cast<int16_t>(2 * i + 1)); });
        const auto column = static_cast<int16_t>(static_cast<int>(m_bodyWidth) + 2);
        GetOutputTypes(types, 0);
        LoadConnectors(
            archive, m_outputs, outputs, types,
            [this, column](int i)
            { return new CConnectorOut(this, i, column, static_cast<int16_t>(2 * i + 1)); });
    }
    std::string state;
    if (version >= kStateVersion)
    {
        const int32_t length = ReadCount(archive, 1);
        state.resize(static_cast<size_t>(length));
        if (length > 0)
            archive.Read(state.data(), state.size());
    }
    std::map<int32_t, int32_t> marks;
    if (version >= kMarkPairsVersion)
    {
        const int32_t count = ReadCount(archive, 8);
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t line = 0;
            int32_t value = 0;
            archive >> line >> value;
            marks[line] = value;
        }
    }
    else if (version >= kMarkValuesVersion)
    {
        const int32_t count = ReadCount(archive, 4);
        for (int32_t line = 0; line < count; ++line)
        {
            int32_t value = 0;
            archive >> value;
            if (value != 0)
                marks[line] = value;
        }
    }
    SetMarks(marks);

    if (code.find("def ") != std::string::npos)
        RunInitCode(false);
    else
        for (const auto& [line, value] : marks)
            if ((value & 0xFF) != 0)
            {
                SetErrorText("Line " + std::to_string(line + 1) + ": error", line);
                break;
            }
    m_savedState = state;
    if (!state.empty())
    {
        auto bytes = std::make_shared<std::string>(std::move(state));
        RunThreadEvent(new CRubyThreadEventCustom(
            "Load", [this, bytes] { RunSaveLoad(*bytes, true); }, this, MayRunStateEvents()));
    }
}

bool CInstRubyEdit::RunSaveLoad(std::string& bytes, bool load)
{
    if (m_rbSelf == kScriptNil)
        return false;
    UpdateScriptVariables();
    CScriptCall call{m_rbSelf, rb_intern(load ? "doLoad" : "doSave"), {}};
    // The argument list lives on the heap, out of the collector's sight: the local keeps the
    // bytes string alive until the call has returned.
    VALUE bytesValue = Qnil;
    if (load)
    {
        bytesValue = ToValue(MakeScriptBytes(bytes.data(), bytes.size()));
        call.arguments.push_back(FromValue(bytesValue));
    }
    // The state is saved and loaded also while the component is switched off.
    ScriptValue answer = CallAndReport(load ? "loadState" : "saveState", call, true);
    RB_GC_GUARD(bytesValue);
    if (load)
        return false;
    std::vector<uint8_t> saved;
    if (!ScriptToBytes(answer, saved))
        return false;
    bytes.assign(saved.begin(), saved.end());
    return true;
}

bool CInstRubyEdit::SetBodySize(float width, float height)
{
    size_t rows = std::max(m_inputs.size(), m_outputs.size());
    // Connector offsets are 16-bit: a stored size beyond them is cut.
    float innerWidth = std::round(std::clamp(width, 1.0f, kMaximumBodySize));
    // The body reaches below the last connector, however many there are.
    const float leastHeight = 2.0f * static_cast<float>(rows);
    float innerHeight =
        std::round(std::clamp(height, leastHeight, std::max(leastHeight, kMaximumBodySize)));
    bool changed = innerWidth != m_bodyWidth || innerHeight != m_bodyHeight;
    m_bodyWidth = innerWidth;
    m_bodyHeight = innerHeight;
    const auto column = static_cast<int16_t>(static_cast<int>(innerWidth) + 2);
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = column;
    return changed;
}

// Default code
// -------------------------------------------------------------------------------------

std::string GetDefaultScriptCode()
{
    static std::once_flag once;
    static std::string& code = *new std::string;
    std::call_once(once,
                   []
                   {
                       std::ifstream file(DefaultCodePath(), std::ios::binary);
                       if (file)
                           code.assign(std::istreambuf_iterator<char>(file), {});
                   });
    return code;
}

bool SaveDefaultScriptCode(const std::string& text)
{
    // The snippet menu makes the folder; the default may be set before it was ever shown.
    CreateFolderPath(GetScriptSnippetFolder());
    std::ofstream file(DefaultCodePath(), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(file);
}
