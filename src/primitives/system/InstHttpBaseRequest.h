#pragma once
// The base of the components that fetch a URL. Requests wait in a queue and run one at a time
// on a worker thread with a blocking libcurl transfer; the result comes back to the GUI thread
// as the timed event "HttpDone", where the derived component handles it in OnHttpResult; what
// takes long with the body (a decode, a file write) the worker does first, in PrepareResult,
// so that the event's pass only puts the result in place. A new
// request aborts the running transfer (which still delivers its result, aborted) and runs
// after it. Form fields go out as a multipart form. Only http and https are fetched, also
// after redirects.

#include "graph/Inst.h"
#include "hardware/LibrarySearch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef void CURL;

namespace platform
{
struct CurlLibrary;
}

// What a derived component attaches to a request; freed with the request, also when the
// request never ran.
class HttpRequestExtra
{
public:
    virtual ~HttpRequestExtra() = default;
};

using HttpFormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord
{
    std::string m_url;
    HttpFormFields m_formFields;
    std::unique_ptr<HttpRequestExtra> m_extra;
};

struct HttpResult
{
    // libcurl's result code; its failed-initialisation code until the transfer has run (and
    // when the library cannot be loaded).
    int32_t m_code = 2;
    std::string m_errorText;
    std::string m_contentType;
};

// The received body as the chunks libcurl delivered, in order.
using HttpReceivedData = std::vector<std::vector<uint8_t>>;

// Makes the easy handle of each transfer: the library's curl_easy_init, unless a test installed
// another.
using HttpEasyInitFunction = CURL* (*)();
// Installs a function (null restores the library's); returns the one before (null for the
// library's).
HttpEasyInitFunction SetHttpEasyInit(HttpEasyInitFunction function);

class CInstHttpBaseRequest : public CInst
{
public:
    // libcurl's code of a transfer aborted by its progress callback.
    static constexpr int32_t kAbortedCode = 42;
    // The most requests that wait behind the current one: past it the oldest waiting request
    // is dropped unrun (no result), so that triggers faster than the network keep the newest.
    static constexpr size_t kMaxQueuedRequests = 16;

    CInstHttpBaseRequest(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Aborts and joins a running transfer; a result still queued reaches nobody; the queued
    // requests and their extras are freed.
    ~CInstHttpBaseRequest() override;

    // Aborts and joins a running transfer (its result is still delivered), then detaches.
    void Detach() override;

    // Any thread: queues the request and aborts a running transfer without waiting for it (the
    // aborted result is still delivered first, and the next request starts after it); past
    // kMaxQueuedRequests the oldest waiting request goes. When no
    // request is current the queued one starts: at once, or from the audio thread through a
    // GUI event (one waits at a time), so that no thread is started there. Without an engine there
    // is no GUI queue to take the result, and nothing is queued. Without the URL library the
    // request still runs and fails as a transfer that could not start, and the library's message
    // shows (once).
    void QueueRequest(std::string url, HttpFormFields formFields,
                      std::unique_ptr<HttpRequestExtra> extra);

    // A worker thread exists: running, or ended and not yet joined.
    bool HasWorker() const;
    size_t GetQueuedCount() const;

protected:
    // Set once by a derived constructor: the largest body a transfer takes, in bytes (0: any).
    // A larger body fails with libcurl's size error, announced or not.
    void SetBodyLimit(int64_t bytes) { m_bodyLimit = bytes; }

    // Aborts the running transfer and joins its worker. A derived component whose transfer
    // options are its own calls it first in its destructor, before they go.
    void CancelTransfer();
    // Worker thread: the derived component's own options on the handle (time-outs, limits,
    // redirects), set through the library's functions. Nothing in the base.
    virtual void SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle);
    // Worker thread, after the transfer and before "HttpDone": the slow part of handling the
    // result (joining, decoding, writing a file), kept in the request's extra for
    // OnHttpResult. It touches nothing else of the component. Nothing in the base.
    virtual void PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data, HttpResult& result);
    // GUI thread: a finished request's result.
    virtual void OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                              const HttpResult& result) = 0;

private:
    // Shared by the worker, the "HttpDone" event and the component: the component clears the
    // owner when it is destroyed, so a result still queued reaches nobody.
    struct Delivery
    {
        CInstHttpBaseRequest* m_owner;
        HttpReceivedData m_data;
        HttpResult m_result;
    };

    // Starts the first queued request when none is current; the caller holds the worker mutex.
    void StartNextRequest();
    // Worker thread: runs the current request and queues its "HttpDone".
    void RunTransfer(std::shared_ptr<Delivery> delivery, CSynth* synth);
    // Queues the "HttpDone" event of the current request on the engine's GUI queue. The event
    // names no component: it may outlive this one, and asks the delivery for its owner.
    static void PostResult(std::shared_ptr<Delivery> delivery, CSynth* synth);
    // GUI thread, when "HttpDone" is deleted: frees the current request and starts the next.
    void FinishRequest();

    int64_t m_bodyLimit = 0;
    // Guards the worker, the current request and its delivery. Held only for steps that do
    // not wait for a transfer, except by the joins of Detach and the destructor. Taken before
    // the queue mutex.
    mutable std::mutex m_workerMutex;
    std::thread m_worker;
    std::unique_ptr<HttpRequestRecord> m_current;
    std::shared_ptr<Delivery> m_delivery;
    // Guards the queue and the run flag's changes, so that a cancel aimed at the running
    // transfer never reaches the one started after it.
    mutable std::mutex m_queueMutex;
    // Cleared to cancel the running transfer, which notices it at its next progress call.
    std::atomic<int32_t> m_run{0};
    std::deque<std::unique_ptr<HttpRequestRecord>> m_queue;
    // The number of the start event of the audio thread that waits in the GUI queue (0: none),
    // which starts the queued request then: further requests of the audio thread join it
    // rather than queue another. Shared with the event, whose deletion (run or cancelled) may
    // come after the component's.
    std::shared_ptr<std::atomic<uint32_t>> m_startQueued =
        std::make_shared<std::atomic<uint32_t>>(0);
    std::atomic<uint32_t> m_startCount{0};
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::Curl};
};
