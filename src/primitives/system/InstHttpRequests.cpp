#include "primitives/system/InstHttpRequests.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/CurlLibrary.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/ParsePath.h"

#include <algorithm>
#include <fstream>

namespace
{

constexpr int kHttpInUrl = 0;
constexpr int kHttpInNames = 1;
constexpr int kHttpInValues = 2;
constexpr int kHttpTextInStart = 3;
constexpr int kHttpFileInPath = 3;
constexpr int kHttpFileInOverwrite = 4;
constexpr int kHttpFileInStart = 5;

constexpr int64_t kMiB = 1024 * 1024;

// The file request's path and overwrite flag, read when it starts.
class HttpFileTarget : public HttpRequestExtra
{
public:
    HttpFileTarget(std::string path, bool overwrite)
        : m_path(std::move(path)), m_overwrite(overwrite)
    {
    }
    std::string m_path;
    bool m_overwrite;
};

// Writes the chunks to a new or truncated file, making its folders; false when it cannot.
bool WriteChunks(const std::string& path, const HttpReceivedData& data)
{
    const std::string folder = GetPathFolder(path);
    if (!folder.empty())
        CreateFolderPath(folder);
    std::ofstream file(NativePath(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    for (const std::vector<uint8_t>& chunk : data)
        file.write(reinterpret_cast<const char*>(chunk.data()),
                   static_cast<std::streamsize>(chunk.size()));
    file.flush();
    return static_cast<bool>(file);
}

} // namespace

// Shared start ----------------------------------------------------------------------------------

CInstHttpRequestBase::CInstHttpRequestBase(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position, long timeoutSeconds,
                                           int64_t bodyLimit)
    : CInstHttpBaseRequest(typeCode, parent, position), m_timeoutSeconds(timeoutSeconds)
{
    SetBodyLimit(bodyLimit);
}

bool CInstHttpRequestBase::IsInputLinked(int)
{
    return false;
}

void CInstHttpRequestBase::SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle)
{
    curl.curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_TIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
}

void CInstHttpRequestBase::Start(std::unique_ptr<HttpRequestExtra> extra)
{
    const int32_t passId = NewPassId();
    std::string url = Trimmed(InputString(*this, kHttpInUrl, passId));
    if (url.empty())
        return;
    HttpFormFields fields;
    StringArray* names = InputStringArray(*this, kHttpInNames, passId);
    StringArray* values = InputStringArray(*this, kHttpInValues, passId);
    if (names != nullptr && values != nullptr)
        for (size_t i = 0; i < std::min(names->size(), values->size()); ++i)
            fields.emplace_back((*names)[i], (*values)[i]);
    QueueRequest(std::move(url), std::move(fields), std::move(extra));
}

// Text ------------------------------------------------------------------------------------------

CInstHttpStringRequest::CInstHttpStringRequest(CInstCustom* parent, platform::PointF position)
    : CInstHttpRequestBase(kTypeId, parent, position, 60, 10 * kMiB)
{
}

std::string CInstHttpStringRequest::GetName()
{
    return ComponentText(0, "HTTP Request");
}

CInstHttpStringRequest::~CInstHttpStringRequest()
{
    CancelTransfer();
}

std::string CInstHttpStringRequest::GetHelpText()
{
    return ComponentText(0, "Fetches a URL and gives its answer as text.");
}

void CInstHttpStringRequest::L2R_TriggerId(int32_t, int index)
{
    if (index == kHttpTextInStart)
        Start(nullptr);
}

std::string CInstHttpStringRequest::R2L_GetString(int32_t, int index)
{
    if (index == 0)
        return m_paintedResponse.Read(GetSynth(), [this] { return m_response; });
    if (index == 2)
        return m_paintedError.Read(GetSynth(), [this] { return m_error; });
    return {};
}

bool CInstHttpStringRequest::R2L_GetBoolean(int32_t, int index)
{
    return index == 1 && m_paintedSuccess.Read(GetSynth(), [this] { return m_success; });
}

void CInstHttpStringRequest::OnHttpResult(HttpRequestExtra*, const HttpReceivedData& data,
                                          const HttpResult& result)
{
    const bool success = result.m_code == 0;
    std::string response;
    std::string error = success ? std::string() : result.m_errorText;
    if (success)
        for (const std::vector<uint8_t>& chunk : data)
            response.append(chunk.begin(), chunk.end());
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_success = success;
        m_response.swap(response);
        m_error.swap(error);
    }
    TriggerAllOutputs(*this, NewPassId());
}

// Bitmap ----------------------------------------------------------------------------------------

CInstHttpBitmapRequest::CInstHttpBitmapRequest(CInstCustom* parent, platform::PointF position)
    : CInstHttpRequestBase(kTypeId, parent, position, 300, 20 * kMiB)
{
}

std::string CInstHttpBitmapRequest::GetName()
{
    return ComponentText(0, "HTTP Bitmap Request");
}

CInstHttpBitmapRequest::~CInstHttpBitmapRequest()
{
    CancelTransfer();
}

std::string CInstHttpBitmapRequest::GetHelpText()
{
    return ComponentText(0, "Fetches a URL and decodes its answer into a bitmap.");
}

void CInstHttpBitmapRequest::SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle)
{
    CInstHttpRequestBase::SetTransferOptions(curl, handle);
    curl.curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
}

void CInstHttpBitmapRequest::L2R_TriggerId(int32_t, int index)
{
    if (index == kHttpTextInStart)
        Start(nullptr);
}

std::string CInstHttpBitmapRequest::R2L_GetString(int32_t, int index)
{
    return index == 2 ? m_paintedError.Read(GetSynth(), [this] { return m_error; }) : std::string();
}

bool CInstHttpBitmapRequest::R2L_GetBoolean(int32_t, int index)
{
    return index == 1 && m_paintedSuccess.Read(GetSynth(), [this] { return m_success; });
}

platform::Bitmap* CInstHttpBitmapRequest::R2L_GetBitmap(int32_t, int index)
{
    return index == 0 ? m_images.Answer(GetSynth(), m_image)->get() : nullptr;
}

void CInstHttpBitmapRequest::OnHttpResult(HttpRequestExtra*, const HttpReceivedData& data,
                                          const HttpResult& result)
{
    bool success = result.m_code == 0;
    std::string error = success ? std::string() : result.m_errorText;
    std::shared_ptr<platform::Bitmap> image;
    if (success)
    {
        std::vector<uint8_t> bytes;
        for (const std::vector<uint8_t>& chunk : data)
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        if (!bytes.empty())
        {
            image = platform::DecodeImage(bytes.data(), bytes.size());
            if (!image)
            {
                success = false;
                error = "Not a valid image";
            }
        }
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_success = success;
        m_error.swap(error);
        m_image.swap(image);
    }
    TriggerAllOutputs(*this, NewPassId());
}

// File ------------------------------------------------------------------------------------------

CInstHttpFileRequest::CInstHttpFileRequest(CInstCustom* parent, platform::PointF position)
    : CInstHttpRequestBase(kTypeId, parent, position, 300, 100 * kMiB)
{
}

std::string CInstHttpFileRequest::GetName()
{
    return ComponentText(0, "HTTP File Request");
}

CInstHttpFileRequest::~CInstHttpFileRequest()
{
    CancelTransfer();
}

std::string CInstHttpFileRequest::GetHelpText()
{
    return ComponentText(0, "Fetches a URL into a file.");
}

void CInstHttpFileRequest::SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle)
{
    CInstHttpRequestBase::SetTransferOptions(curl, handle);
    curl.curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
}

void CInstHttpFileRequest::L2R_TriggerId(int32_t, int index)
{
    if (index != kHttpFileInStart)
        return;
    const int32_t passId = NewPassId();
    if (Trimmed(InputString(*this, kHttpInUrl, passId)).empty())
        return;
    const std::string path = Trimmed(InputString(*this, kHttpFileInPath, passId));
    if (path.empty())
        return;
    Start(std::make_unique<HttpFileTarget>(ResolveSchematicFilePath(*this, path),
                                           InputBoolean(*this, kHttpFileInOverwrite, passId)));
}

std::string CInstHttpFileRequest::R2L_GetString(int32_t, int index)
{
    return index == 1 ? m_paintedError.Read(GetSynth(), [this] { return m_error; }) : std::string();
}

bool CInstHttpFileRequest::R2L_GetBoolean(int32_t, int index)
{
    return index == 0 && m_paintedSuccess.Read(GetSynth(), [this] { return m_success; });
}

void CInstHttpFileRequest::OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                                        const HttpResult& result)
{
    auto* target = dynamic_cast<HttpFileTarget*>(extra);
    bool success = result.m_code == 0 && target != nullptr;
    std::string error;
    if (result.m_code != 0)
        error = result.m_errorText;
    else if (target != nullptr)
    {
        if (FileExists(target->m_path))
        {
            if (!target->m_overwrite)
            {
                success = false;
                error = "File already exists";
            }
            else if (!IsFileAccessible(target->m_path))
            {
                success = false;
                error = "File is not writable";
            }
        }
        if (success && !WriteChunks(target->m_path, data))
        {
            success = false;
            error = "File is not writable";
        }
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_success = success;
        // A request without its record keeps the error text it had.
        if (result.m_code != 0 || target != nullptr)
            m_error.swap(error);
    }
    TriggerAllOutputs(*this, NewPassId());
}
