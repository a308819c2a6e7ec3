/*
 * Turns a trigger into a web request and its answer into output values, for a text, a bitmap and a
 * file component. A start trigger reads the inputs, and Start queues the request with an
 * HttpOutcome attached, which travels with it. On the worker thread PrepareResult fills that
 * outcome with text, an image or the state of a file write, and touches no member of the
 * component. OnHttpResult then swaps the outcome into the members under the engine lock and, once
 * the lock is released, triggers the outputs, whose R2L getters read those members.
 */
#include "primitives/system/InstHttpRequests.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/OutsidePass.h"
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

// Inputs 0 to 2 are the same for all three components. From 3 on they differ: index 3 starts a
// text or bitmap request but is the path of a file request, which starts at 5.
constexpr int kHttpInUrl = 0;
constexpr int kHttpInNames = 1;
constexpr int kHttpInValues = 2;
constexpr int kHttpTextInStart = 3;
constexpr int kHttpFileInPath = 3;
constexpr int kHttpFileInOverwrite = 4;
constexpr int kHttpFileInStart = 5;

// 64 bits wide, so that a body limit built from it is computed in 64 bits too: 100 * kMiB is
// 104857600 bytes.
constexpr int64_t kMiB = 1024 * 1024;

// What the worker made of a request's result (PrepareResult), for the "HttpDone" pass.
class HttpOutcome : public HttpRequestExtra
{
public:
    // Set only by BeginOutcome on the worker. While it is false the other fields hold nothing but
    // their defaults, and PreparedOutcome passes this object over.
    bool m_prepared = false;
    bool m_success = false;
    std::string m_error;
    std::string m_text;
    // Stays null unless a decode succeeded. After OnHttpResult it holds the component's former
    // image instead.
    std::shared_ptr<platform::Bitmap> m_image;
};

// The file request's path and overwrite flag, read when it starts.
class HttpFileTarget : public HttpOutcome
{
public:
    HttpFileTarget(std::string path, bool overwrite)
        : m_path(std::move(path)), m_overwrite(overwrite)
    {
    }
    // Both are fixed at the trigger, so inputs that change while the request waits or runs don't
    // affect where it writes.
    std::string m_path;
    bool m_overwrite;
};

// Worker thread: the outcome of the request's extra, its success and error text set from the
// transfer's result; null when the request has none.
HttpOutcome* BeginOutcome(HttpRequestExtra* extra, const HttpResult& result)
{
    auto* outcome = dynamic_cast<HttpOutcome*>(extra);
    if (outcome == nullptr)
        return nullptr;
    outcome->m_prepared = true;
    // Code 0 is libcurl's success. It speaks of the transfer, not of the HTTP status: the text
    // request doesn't set CURLOPT_FAILONERROR, so a 404 page counts there as a success and its
    // body becomes the text.
    outcome->m_success = result.m_code == 0;
    if (!outcome->m_success)
        outcome->m_error = result.m_errorText;
    return outcome;
}

// The outcome the worker prepared; for a request that never reached its worker (it failed
// before any transfer), the given one with the result's error text.
HttpOutcome& PreparedOutcome(HttpRequestExtra* extra, const HttpResult& result,
                             HttpOutcome& unprepared)
{
    auto* outcome = dynamic_cast<HttpOutcome*>(extra);
    if (outcome != nullptr && outcome->m_prepared)
        return *outcome;
    // Success stays false and text and image stay empty, so swapping this outcome in also clears
    // what an earlier request left in the component.
    unprepared.m_error = result.m_errorText;
    return unprepared;
}

// Writes the chunks to a new or truncated file, making its folders; false when it cannot.
bool WriteChunks(const std::string& path, const HttpReceivedData& data)
{
    const std::string folder = GetPathFolder(path);
    // A path without a folder part has nothing to create. A failure to create the folder isn't
    // tested here; it shows when the file can't be opened.
    if (!folder.empty())
        CreateFolderPath(folder);
    std::ofstream file(NativePath(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    for (const std::vector<uint8_t>& chunk : data)
        file.write(reinterpret_cast<const char*>(chunk.data()),
                   static_cast<std::streamsize>(chunk.size()));
    // Pushes the buffered bytes out while the stream state can still be asked. Left to the
    // destructor, a write failing at that point, on a full disk for example, would go unreported.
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
    // libcurl reads these options as long from a variable argument list, hence the member's type
    // and the 1L. CURLOPT_TIMEOUT spans the whole transfer, connecting included, so a text request
    // ends after 60 seconds even if data still arrives.
    curl.curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_TIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeoutSeconds);
    curl.curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
}

void CInstHttpRequestBase::Start(std::unique_ptr<HttpRequestExtra> extra)
{
    const int32_t passId = NewPassId();
    // An empty URL returns before anything is queued; the extra is then freed here and no result
    // follows.
    std::string url = Trimmed(InputString(*this, kHttpInUrl, passId));
    if (url.empty())
        return;
    HttpFormFields fields;
    StringArray* names = InputStringArray(*this, kHttpInNames, passId);
    StringArray* values = InputStringArray(*this, kHttpInValues, passId);
    // Pairs by position and copies the strings into the request, so the worker never reads the
    // input arrays. Three names with two values give two fields, and the third name is dropped. If
    // either array is null or empty, no field is sent.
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
    // The base destructor would come too late: by then this class's members are gone and its
    // overrides no longer reachable, while the worker could still be about to call PrepareResult.
    CancelTransfer();
}

std::string CInstHttpStringRequest::GetHelpText()
{
    return ComponentText(0, "Fetches a URL and gives its answer as text.");
}

void CInstHttpStringRequest::L2R_TriggerId(int32_t, int index)
{
    if (index == kHttpTextInStart)
        Start(std::make_unique<HttpOutcome>());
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

void CInstHttpStringRequest::PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                                           HttpResult& result)
{
    const CSlowStep slow("http text");
    HttpOutcome* outcome = BeginOutcome(extra, result);
    if (outcome == nullptr)
        return;
    // After a failed transfer the text stays empty, so a partly received body never reaches the
    // output.
    if (outcome->m_success)
        for (const std::vector<uint8_t>& chunk : data)
            outcome->m_text.append(chunk.begin(), chunk.end());
    // Swapping with an empty temporary gives the memory back here on the worker; clear() would
    // keep the outer vector's capacity. OnHttpResult doesn't use the data.
    HttpReceivedData().swap(data);
}

void CInstHttpStringRequest::OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData&,
                                          const HttpResult& result)
{
    // Declared here because the reference below may point to it, so it must live to the end of the
    // method.
    HttpOutcome unprepared;
    HttpOutcome& outcome = PreparedOutcome(extra, result, unprepared);
    {
        // Swaps keep the locked stretch short: no text is copied, and the old strings are freed
        // later with the outcome, outside the lock.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_success = outcome.m_success;
        m_response.swap(outcome.m_text);
        m_error.swap(outcome.m_error);
    }
    // Comes after the members are set, so that whatever reads the outputs in response finds the
    // new result.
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
    // A 404 then ends the transfer with a nonzero code, so BeginOutcome reports failure and the
    // decode is skipped.
    curl.curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
}

void CInstHttpBitmapRequest::L2R_TriggerId(int32_t, int index)
{
    if (index == kHttpTextInStart)
        Start(std::make_unique<HttpOutcome>());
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
    // The caller gets a bare pointer and owns nothing; m_images is what keeps the image alive for
    // it.
    return index == 0 ? m_images.Answer(GetSynth(), m_image)->get() : nullptr;
}

void CInstHttpBitmapRequest::PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                                           HttpResult& result)
{
    const CSlowStep slow("http bitmap");
    HttpOutcome* outcome = BeginOutcome(extra, result);
    if (outcome != nullptr && outcome->m_success)
    {
        std::vector<uint8_t> bytes;
        // The decoder needs one contiguous block. Each chunk is freed as soon as it is copied, so
        // that the chunks and the joined copy are not both held in full.
        for (std::vector<uint8_t>& chunk : data)
        {
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            std::vector<uint8_t>().swap(chunk);
        }
        // An empty body is not decoded: the request stays a success with a null image, which
        // replaces the former one.
        if (!bytes.empty())
        {
            outcome->m_image = platform::DecodeImage(bytes.data(), bytes.size());
            if (!outcome->m_image)
            {
                // Overrides the transfer's success, since the bytes arrived but are no picture.
                // The image is null here, so the output loses its former bitmap.
                outcome->m_success = false;
                outcome->m_error = "Not a valid image";
            }
        }
    }
    HttpReceivedData().swap(data);
}

void CInstHttpBitmapRequest::OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData&,
                                          const HttpResult& result)
{
    HttpOutcome unprepared;
    HttpOutcome& outcome = PreparedOutcome(extra, result, unprepared);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_success = outcome.m_success;
        m_error.swap(outcome.m_error);
        m_image.swap(outcome.m_image);
    }
    // The image replaced goes with the request, after the pass.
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
    // Start reads the URL again under its own pass id. Testing it here ends the trigger before the
    // path and overwrite inputs are read.
    if (Trimmed(InputString(*this, kHttpInUrl, passId)).empty())
        return;
    const std::string path = Trimmed(InputString(*this, kHttpFileInPath, passId));
    if (path.empty())
        return;
    // The path is resolved now, on the triggering thread, because the worker may use nothing of
    // the component but the extra.
    Start(std::make_unique<HttpFileTarget>(ResolveSchematicFilePath(*this, path),
                                           InputBoolean(*this, kHttpFileInOverwrite, passId)));
}

std::string CInstHttpFileRequest::R2L_GetString(int32_t, int index)
{
    // The outputs sit one lower than in the other two components, as there is no answer to give:
    // success is 0 and the error text 1.
    return index == 1 ? m_paintedError.Read(GetSynth(), [this] { return m_error; }) : std::string();
}

bool CInstHttpFileRequest::R2L_GetBoolean(int32_t, int index)
{
    return index == 0 && m_paintedSuccess.Read(GetSynth(), [this] { return m_success; });
}

void CInstHttpFileRequest::PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                                         HttpResult& result)
{
    const CSlowStep slow("http file");
    auto* target = dynamic_cast<HttpFileTarget*>(extra);
    // The body is held in memory until the transfer has succeeded, so a failed or aborted one
    // leaves an existing file untouched. BeginOutcome can't return null here, because a file
    // target is itself an HttpOutcome.
    if (target != nullptr && BeginOutcome(target, result)->m_success)
    {
        if (FileExists(target->m_path))
        {
            if (!target->m_overwrite)
            {
                target->m_success = false;
                target->m_error = "File already exists";
            }
            else if (!IsFileAccessible(target->m_path))
            {
                target->m_success = false;
                target->m_error = "File is not writable";
            }
        }
        // Success still being true means that the path was free, or that its file may be
        // overwritten and is accessible.
        if (target->m_success && !WriteChunks(target->m_path, data))
        {
            target->m_success = false;
            target->m_error = "File is not writable";
        }
    }
    HttpReceivedData().swap(data);
}

void CInstHttpFileRequest::OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData&,
                                        const HttpResult& result)
{
    const bool hasTarget = dynamic_cast<HttpFileTarget*>(extra) != nullptr;
    HttpOutcome unprepared;
    HttpOutcome& outcome = PreparedOutcome(extra, result, unprepared);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // Needs a file target as well as a good outcome: without a target nothing was written, so
        // even transfer code 0 gives false.
        m_success = outcome.m_success && hasTarget;
        // A request without its record keeps the error text it had.
        if (result.m_code != 0 || hasTarget)
            m_error.swap(outcome.m_error);
    }
    TriggerAllOutputs(*this, NewPassId());
}
