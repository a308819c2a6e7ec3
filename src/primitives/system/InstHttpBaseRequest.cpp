#include "primitives/system/InstHttpBaseRequest.h"

#include "engine/GuiTimedEvent.h"
#include "engine/Synth.h"
#include "hardware/DriverChecks.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/sys/CurlLibrary.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <system_error>

namespace
{

// Null: the library's own.
std::atomic<HttpEasyInitFunction> g_httpEasyInit{nullptr};

CURL* MakeEasyHandle(const platform::CurlLibrary& curl)
{
    const HttpEasyInitFunction installed = g_httpEasyInit.load();
    return installed != nullptr ? installed() : curl.curl_easy_init();
}

// Progress callback; its data is the run flag. A cleared flag aborts the transfer and is set
// again as the abort is taken, so that the cancel ends this transfer only.
int HttpProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* run = static_cast<std::atomic<int32_t>*>(data);
    return run->fetch_or(1, std::memory_order_relaxed) == 0 ? 1 : 0;
}

// What the write callback fills: the chunks, counted against the body limit.
struct HttpBody
{
    HttpReceivedData* m_data;
    uint64_t m_limit;
    uint64_t m_received = 0;
    bool m_exceeded = false;
};

// Write callback. libcurl checks its size limit only against an announced length; the count
// here holds it also for chunked or unannounced bodies.
size_t HttpWrite(char* bytes, size_t size, size_t count, void* data)
{
    size_t length = size * count;
    if (length == 0)
        return 0;
    auto* body = static_cast<HttpBody*>(data);
    body->m_received += length;
    if (body->m_limit != 0 && body->m_received > body->m_limit)
    {
        body->m_exceeded = true;
        return 0;
    }
    body->m_data->emplace_back(bytes, bytes + length);
    return length;
}

} // namespace

HttpEasyInitFunction SetHttpEasyInit(HttpEasyInitFunction function)
{
    return g_httpEasyInit.exchange(function);
}

CInstHttpBaseRequest::CInstHttpBaseRequest(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

CInstHttpBaseRequest::~CInstHttpBaseRequest()
{
    CancelTransfer();
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_delivery)
        m_delivery->m_owner = nullptr;
}

void CInstHttpBaseRequest::Detach()
{
    CancelTransfer();
    CInst::Detach();
}

void CInstHttpBaseRequest::CancelTransfer()
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (!m_worker.joinable())
        return;
    m_run.store(0, std::memory_order_relaxed);
    m_worker.join();
}

bool CInstHttpBaseRequest::HasWorker() const
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    return m_worker.joinable();
}

size_t CInstHttpBaseRequest::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

void CInstHttpBaseRequest::QueueRequest(std::string url, HttpFormFields formFields,
                                        std::unique_ptr<HttpRequestExtra> extra)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    // The library's message: the search for it runs outside every pass.
    if (m_librarySearch.Answered(synth, 0, [] { CheckHttpDlls(true, true); }))
        CheckHttpDlls(true, true);
    auto request = std::make_unique<HttpRequestRecord>();
    request->m_url = std::move(url);
    request->m_formFields = std::move(formFields);
    request->m_extra = std::move(extra);
    // Freed after the queue's mutex, with their extras.
    std::unique_ptr<HttpRequestRecord> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(request));
        if (m_queue.size() > kMaxQueuedRequests)
        {
            dropped = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The transfer that runs now ends at its next progress call; the next one to start
        // sets the flag again.
        m_run.store(0, std::memory_order_relaxed);
    }
    if (platform::IsAudioThread())
    {
        // A start already waiting starts this request too.
        uint32_t start = m_startCount.fetch_add(1) + 1;
        if (start == 0)
            start = m_startCount.fetch_add(1) + 1;
        uint32_t none = 0;
        if (!m_startQueued->compare_exchange_strong(none, start))
            return;
        // The event is the component's, so that it goes with it. Its start takes what is
        // queued when it runs, so a later request queues a start of its own from then on; a
        // cancelled start lets the next request queue one. Each clears only its own mark.
        auto clear = [startQueued = m_startQueued, start]()
        {
            uint32_t own = start;
            startQueued->compare_exchange_strong(own, 0);
        };
        synth->ScheduleGuiEvent(new CTimedEventCustom(
            this,
            [this, clear]()
            {
                clear();
                std::lock_guard<std::mutex> lock(m_workerMutex);
                StartNextRequest();
            },
            clear, "HttpStart"));
        return;
    }
    std::lock_guard<std::mutex> lock(m_workerMutex);
    StartNextRequest();
}

void CInstHttpBaseRequest::StartNextRequest()
{
    if (m_current)
        return;
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    std::unique_ptr<HttpRequestRecord> next;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return;
        next = std::move(m_queue.front());
        m_queue.pop_front();
        m_run.store(1, std::memory_order_relaxed);
    }
    // The previous worker has posted its result and ends.
    if (m_worker.joinable())
        m_worker.join();
    m_current = std::move(next);
    m_delivery = std::make_shared<Delivery>();
    m_delivery->m_owner = this;
    try
    {
        m_worker = platform::StartNamedThread("vlm-http", [this, delivery = m_delivery, synth]
                                              { RunTransfer(delivery, synth); });
    }
    catch (const std::system_error& error)
    {
        // Without a thread the request fails as a transfer that could not start.
        platform::LogF("HTTP request: no worker thread: %s", error.what());
        PostResult(m_delivery, synth);
    }
}

void CInstHttpBaseRequest::SetTransferOptions(const platform::CurlLibrary&, CURL*) {}

void CInstHttpBaseRequest::PrepareResult(HttpRequestExtra*, HttpReceivedData&, HttpResult&) {}

void CInstHttpBaseRequest::RunTransfer(std::shared_ptr<Delivery> delivery, CSynth* synth)
{
    HttpResult& result = delivery->m_result;
    const platform::CurlLibrary* library = platform::GetCurlLibrary();
    if (library == nullptr)
        result.m_errorText = platform::Format("%s cannot be loaded", platform::kCurlLibrary);
    else if (CURL* handle = MakeEasyHandle(*library))
    {
        const platform::CurlLibrary& curl = *library;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl.curl_easy_setopt(handle, CURLOPT_URL, m_current->m_url.c_str());
        curl.curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &m_run);
        curl.curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpProgress);
        curl.curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        HttpBody body{&delivery->m_data, static_cast<uint64_t>(std::max<int64_t>(m_bodyLimit, 0))};
        curl.curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpWrite);
        curl.curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl.curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        // Worker threads must not be interrupted by signals for name look-up time-outs.
        curl.curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        SetTransferOptions(curl, handle);
        if (m_bodyLimit > 0)
            curl.curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                                  static_cast<curl_off_t>(m_bodyLimit));
        // After the component's options, so that none widens them: a URL (or a redirect) to
        // a file or any other scheme is refused.
        curl.curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_mime* form = nullptr;
        if (!m_current->m_formFields.empty())
        {
            form = curl.curl_mime_init(handle);
            for (const auto& [name, value] : m_current->m_formFields)
            {
                curl_mimepart* part = curl.curl_mime_addpart(form);
                curl.curl_mime_name(part, name.c_str());
                curl.curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
            }
            curl.curl_easy_setopt(handle, CURLOPT_MIMEPOST, form);
        }
        result.m_code = static_cast<int32_t>(curl.curl_easy_perform(handle));
        if (body.m_exceeded)
        {
            result.m_code = CURLE_FILESIZE_EXCEEDED;
            snprintf(errorBuffer, sizeof errorBuffer, "%s",
                     curl.curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
        }
        if (result.m_code == CURLE_OK)
        {
            char* contentType = nullptr;
            if (curl.curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
                contentType != nullptr)
                result.m_contentType = contentType;
        }
        else
            result.m_errorText = errorBuffer;
        curl.curl_mime_free(form);
        curl.curl_easy_cleanup(handle);
    }
    PrepareResult(m_current->m_extra.get(), delivery->m_data, result);
    PostResult(std::move(delivery), synth);
}

void CInstHttpBaseRequest::PostResult(std::shared_ptr<Delivery> delivery, CSynth* synth)
{
    auto* done = new CTimedEventCustom(
        nullptr,
        [delivery]()
        {
            if (CInstHttpBaseRequest* owner = delivery->m_owner)
                owner->OnHttpResult(owner->m_current->m_extra.get(), delivery->m_data,
                                    delivery->m_result);
        },
        [delivery]()
        {
            if (CInstHttpBaseRequest* owner = delivery->m_owner)
                owner->FinishRequest();
        },
        "HttpDone");
    // Due at the engine's present time.
    done->m_time = std::numeric_limits<double>::quiet_NaN();
    synth->ScheduleGuiEvent(done);
}

void CInstHttpBaseRequest::FinishRequest()
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    m_current.reset();
    m_delivery.reset();
    StartNextRequest();
}
