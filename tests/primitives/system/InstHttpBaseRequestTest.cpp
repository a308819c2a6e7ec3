/*
 * Checks the base of the HTTP request components: one transfer runs at a time on a worker, newer
 * requests wait and abort the running one, and results come back through the GUI queue. A small
 * subclass writes each result to a list that belongs to the fixture, and counted extras show that
 * requests are freed whether they run, are dropped or lose their component. The server and workers
 * are real threads, while the tests advance the clock and run the queue by hand, so a result is
 * handled exactly when a test delivers it. The later tests cover starts from the audio thread,
 * detaching and destroying during a transfer, a failing library handle and refused schemes.
 */
#include "primitives/system/InstHttpBaseRequest.h"

#include "LoopbackNet.h"
#include "TestHttpServer.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/AudioThread.h"
#include "platform/sys/CurlLibrary.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using loopback::Socket;
using loopback::TestHttpServer;

// Counts the extras alive, so that a test sees that each was freed.
class TaggedExtra : public HttpRequestExtra
{
public:
    // The counter is the test's own variable and has to outlive the extra, since the destructor
    // writes to it.
    TaggedExtra(std::string tag, int& alive) : m_tag(std::move(tag)), m_alive(alive) { ++m_alive; }
    ~TaggedExtra() override { --m_alive; }
    std::string m_tag;

private:
    int& m_alive;
};

// A copy of one result, taken while the handler runs. The body is joined from its chunks, and
// their number is kept apart, so that no chunk at all can be told from an empty text.
struct Delivered
{
    std::string tag;
    int32_t code;
    std::string errorText;
    std::string contentType;
    std::string body;
    size_t chunks;
};

// Records every result into the test's list, which outlives the component.
class RecordingRequest : public CInstHttpBaseRequest
{
public:
    RecordingRequest(CInstCustom* parent, std::vector<Delivered>& log)
        : CInstHttpBaseRequest(0, parent, {0, 0}), m_log(log)
    {
    }

    bool followRedirects = false;
    // Body bytes the transfers have received so far, counted as the library takes them in.
    std::atomic<size_t> bodyBytesIn{0};

protected:
    // Shows what a derived component can set on a transfer's handle. The counter is passed by
    // address, so the component has to live as long as the transfer.
    void SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle) override
    {
        if (followRedirects)
            curl.curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl.curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CountBodyBytes);
        curl.curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &bodyBytesIn);
        // The library calls the debug function only in verbose mode; without this the byte count
        // would stay 0 and the test that waits for it would time out.
        curl.curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        // The one option a component could widen the schemes with: the base's own win.
        curl.curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "all");
    }
    void OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                      const HttpResult& result) override
    {
        Delivered delivered{"", result.m_code, result.m_errorText, result.m_contentType,
                            "", data.size()};
        // The cast gives null for a request queued without an extra, and the tag then stays empty.
        if (auto* tagged = dynamic_cast<TaggedExtra*>(extra))
            delivered.tag = tagged->m_tag;
        for (const std::vector<uint8_t>& chunk : data)
        {
            EXPECT_FALSE(chunk.empty());
            delivered.body.append(chunk.begin(), chunk.end());
        }
        m_log.push_back(delivered);
    }

private:
    static int CountBodyBytes(CURL*, curl_infotype type, char*, size_t size, void* count)
    {
        // The callback also reports headers, sent data and messages; only received body data is
        // counted. The count is atomic because the test thread reads it while the transfer is
        // running.
        if (type == CURLINFO_DATA_IN)
            static_cast<std::atomic<size_t>*>(count)->fetch_add(size);
        // The library requires 0 from this callback.
        return 0;
    }

    std::vector<Delivered>& m_log;
};

// Plays a library that cannot create a handle, for the test of that failure.
CURL* FailingEasyInit()
{
    return nullptr;
}

class HttpBaseRequest : public ::testing::Test
{
protected:
    HttpBaseRequest()
    {
        auto timer = std::make_unique<platform::ManualTimer>();
        m_synth = std::make_unique<CSynth>(m_clock, std::move(timer));
        m_root = new CInstCustom(1, nullptr, {0, 0}, m_synth.get());
        m_request = new RecordingRequest(m_root, m_log);
        m_root->m_content->AddComponent(m_request);
    }
    ~HttpBaseRequest() override
    {
        // Deleting the graph may have to end a transfer, which needs the server and the scheduler,
        // so both go later. The log and the extras counter are members and outlive this body,
        // which keeps the component's references to them valid.
        delete m_root;
        m_server.reset();
        m_synth.reset();
    }

    std::unique_ptr<HttpRequestExtra> Extra(const std::string& tag)
    {
        return std::make_unique<TaggedExtra>(tag, m_extrasAlive);
    }
    void Queue(const std::string& path, const std::string& tag, HttpFormFields fields = {})
    {
        m_request->QueueRequest(m_server->Url(path), std::move(fields), Extra(tag));
    }
    // Runs the GUI queue until count results have been delivered in all.
    bool DeliverUntil(size_t count)
    {
        // Suits tests that expect several results, where handling one starts the next transfer.
        // The count covers the whole log, not just the results of this call, and the return is
        // false if the wait times out.
        CTimedEventScheduler& scheduler = *m_synth->m_scheduler;
        return loopback::WaitUntil(
            [&]()
            {
                // The clock moves on with every poll, so events that are due a little later also
                // come up.
                m_clock.Advance(10);
                scheduler.RunIdle();
                scheduler.RunDueGuiEvents();
                return m_log.size() >= count;
            });
    }
    // Waits for the worker's "HttpDone", then runs the GUI queue once.
    void DeliverOne()
    {
        CTimedEventScheduler& scheduler = *m_synth->m_scheduler;
        ASSERT_TRUE(loopback::WaitUntil([&]() { return scheduler.GetGuiQueueSize() > 0; }));
        // The queue runs once, so a follow-up transfer started by this result is left for the next
        // call.
        m_clock.Advance(10);
        scheduler.RunIdle();
        scheduler.RunDueGuiEvents();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::unique_ptr<TestHttpServer> m_server = std::make_unique<TestHttpServer>();
    std::unique_ptr<CSynth> m_synth;
    CInstCustom* m_root;
    RecordingRequest* m_request;
    std::vector<Delivered> m_log;
    int m_extrasAlive = 0;
};

TEST_F(HttpBaseRequest, GetDeliversTheBodyChunksAndContentType)
{
    Queue("/text", "get");
    DeliverOne();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].tag, "get");
    EXPECT_EQ(m_log[0].code, 0);
    EXPECT_EQ(m_log[0].errorText, "");
    EXPECT_EQ(m_log[0].contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(m_log[0].body, TestHttpServer::kTextBody);
    EXPECT_GE(m_log[0].chunks, 1u);
    // A plain GET without a form; the request is freed after its result.
    std::vector<std::string> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /text HTTP/1.1\r\n", 0), 0u);
    // The extra lives as long as its request, so a count of 0 shows that the request was freed.
    EXPECT_EQ(m_extrasAlive, 0);
}

TEST_F(HttpBaseRequest, FormFieldsGoOutAsAMultipartFormInTheirOrder)
{
    // "zeta" comes before "alpha" to show that the fields are not sorted, and the repeated "alpha"
    // that a later value does not replace an earlier one.
    Queue("/echo", "form", {{"zeta", "last letter"}, {"alpha", "first"}, {"alpha", "again"}});
    DeliverOne();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].code, 0);
    EXPECT_EQ(m_log[0].body, "ok");
    std::vector<std::string> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("POST /echo HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    size_t zeta =
        request.find("Content-Disposition: form-data; name=\"zeta\"\r\n\r\nlast letter\r\n");
    size_t first = request.find("Content-Disposition: form-data; name=\"alpha\"\r\n\r\nfirst\r\n");
    size_t again = request.find("Content-Disposition: form-data; name=\"alpha\"\r\n\r\nagain\r\n");
    ASSERT_NE(zeta, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(again, std::string::npos);
    // The positions in the raw request prove the order: the fields were sent as they were listed.
    EXPECT_LT(zeta, first);
    EXPECT_LT(first, again);
}

TEST_F(HttpBaseRequest, SecondRequestAbortsTheFirstThenRuns)
{
    Queue("/hold", "first");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    EXPECT_TRUE(m_request->HasWorker());
    // The part of the body the server sent before holding has arrived.
    ASSERT_TRUE(loopback::WaitUntil([&]() { return m_request->bodyBytesIn.load() >= 10; }));
    // Returns at once: the first transfer ends at its next progress call.
    Queue("/text", "second");
    // The running request is not part of this count, only the one waiting behind it.
    EXPECT_EQ(m_request->GetQueuedCount(), 1u);
    DeliverOne();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].tag, "first");
    EXPECT_EQ(m_log[0].code, CInstHttpBaseRequest::kAbortedCode);
    EXPECT_NE(m_log[0].errorText, "");
    // The ten bytes received before the abort are delivered along with the failure, which is why
    // the test waited for them before queuing the second request.
    EXPECT_EQ(m_log[0].body, "0123456789");
    // Handling the first result started the second.
    DeliverOne();
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].tag, "second");
    EXPECT_EQ(m_log[1].code, 0);
    EXPECT_EQ(m_log[1].body, TestHttpServer::kTextBody);
    EXPECT_EQ(m_extrasAlive, 0);
}

TEST_F(HttpBaseRequest, RequestsFasterThanTheNetworkKeepTheNewestWaiting)
{
    Queue("/hold", "running");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    // Four more than can wait, so the four oldest have to give way.
    const size_t made = CInstHttpBaseRequest::kMaxQueuedRequests + 4;
    for (size_t i = 0; i < made; ++i)
        Queue("/text", "queued " + std::to_string(i));
    EXPECT_EQ(m_request->GetQueuedCount(), CInstHttpBaseRequest::kMaxQueuedRequests);
    // The oldest waiting ones went unrun, with their extras.
    EXPECT_EQ(m_extrasAlive, int(CInstHttpBaseRequest::kMaxQueuedRequests) + 1);
    ASSERT_TRUE(DeliverUntil(CInstHttpBaseRequest::kMaxQueuedRequests + 1));
    ASSERT_EQ(m_log.size(), CInstHttpBaseRequest::kMaxQueuedRequests + 1);
    EXPECT_EQ(m_log[0].tag, "running");
    EXPECT_EQ(m_log[0].code, CInstHttpBaseRequest::kAbortedCode);
    for (size_t i = 1; i < m_log.size(); ++i)
    {
        // With a limit of M the log holds M + 1 results, so the first one after the abort is
        // number M + 4 - (M + 1) + 1 = 4: numbers 0 to 3 were dropped and the rest ran in order.
        EXPECT_EQ(m_log[i].tag, "queued " + std::to_string(made - m_log.size() + i));
        EXPECT_EQ(m_log[i].code, 0);
    }
    // The held request and the M that waited; the dropped ones did not reach the server.
    EXPECT_EQ(m_server->Requests().size(), CInstHttpBaseRequest::kMaxQueuedRequests + 1);
    EXPECT_EQ(m_extrasAlive, 0);
}

// Queues a request as a start trigger inside a host's block does.
void QueueOnTheAudioThread(RecordingRequest* request, const std::string& url, std::string tag,
                           int& alive)
{
    // A real second thread is used, marked as the audio thread for the length of the call. Joining
    // it before returning keeps the captured references valid and lets the caller read the queue
    // without a race.
    std::thread audio(
        [&]()
        {
            platform::AudioThreadScope block;
            request->QueueRequest(url, {}, std::make_unique<TaggedExtra>(tag, alive));
        });
    audio.join();
}

TEST_F(HttpBaseRequest, ARequestFromTheAudioThreadNeitherWaitsForTheRunningTransferNorStartsOne)
{
    Queue("/hold", "first");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    QueueOnTheAudioThread(m_request, m_server->Url("/text"), "second", m_extrasAlive);
    // The first transfer's worker is neither waited for nor joined there.
    EXPECT_TRUE(m_request->HasWorker());
    // The second request just waits. The first is told to abort, and handling its result on the
    // GUI thread starts the second.
    EXPECT_EQ(m_request->GetQueuedCount(), 1u);
    ASSERT_TRUE(DeliverUntil(2));
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].tag, "first");
    EXPECT_EQ(m_log[0].code, CInstHttpBaseRequest::kAbortedCode);
    EXPECT_EQ(m_log[1].tag, "second");
    EXPECT_EQ(m_log[1].code, 0);

    // Without a current request the GUI thread starts it.
    QueueOnTheAudioThread(m_request, m_server->Url("/text"), "third", m_extrasAlive);
    // No transfer is running now, yet the request stays in the queue, because the audio thread
    // leaves the start to a GUI event.
    EXPECT_EQ(m_request->GetQueuedCount(), 1u);
    // The clock is not advanced here: the start is due at once.
    m_synth->m_scheduler->RunDueGuiEvents();
    EXPECT_EQ(m_request->GetQueuedCount(), 0u);
    ASSERT_TRUE(DeliverUntil(3));
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[2].tag, "third");
    EXPECT_EQ(m_log[2].body, TestHttpServer::kTextBody);
    EXPECT_EQ(m_extrasAlive, 0);
}

// Requests of the audio thread while the GUI thread runs nothing share one waiting start; once
// that start is cancelled, the next request queues one again.
TEST_F(HttpBaseRequest, RequestsFromTheAudioThreadShareOneWaitingStart)
{
    CTimedEventScheduler& scheduler = *m_synth->m_scheduler;
    // The queue may already hold other events, so the checks compare with this number and not with
    // 0.
    const size_t queued = scheduler.GetGuiQueueSize();
    const size_t made = 3 * CInstHttpBaseRequest::kMaxQueuedRequests;
    for (size_t i = 0; i < made; ++i)
        QueueOnTheAudioThread(m_request, m_server->Url("/text"), "audio " + std::to_string(i),
                              m_extrasAlive);
    // Three times the limit was requested, but one start event was added, and the limit on waiting
    // requests holds on this thread too.
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued + 1);
    EXPECT_EQ(m_request->GetQueuedCount(), CInstHttpBaseRequest::kMaxQueuedRequests);

    // This removes the start event but not the waiting requests. A component that still believed a
    // start was on its way would not queue another, and the requests would be stuck.
    m_synth->CancelTimedEvents(m_request, true, {});
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued);
    QueueOnTheAudioThread(m_request, m_server->Url("/text"), "after the cancel", m_extrasAlive);
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued + 1);

    // The start runs the newest waiting requests, one after another.
    ASSERT_TRUE(DeliverUntil(CInstHttpBaseRequest::kMaxQueuedRequests));
    ASSERT_EQ(m_log.size(), CInstHttpBaseRequest::kMaxQueuedRequests);
    // The request made after the cancel pushed out the oldest waiting one and runs last, so the
    // number of results is still the limit.
    EXPECT_EQ(m_log.back().tag, "after the cancel");
    EXPECT_EQ(m_log.back().code, 0);
    EXPECT_EQ(m_extrasAlive, 0);
}

TEST_F(HttpBaseRequest, DestroyingTheComponentMidTransferAbortsJoinsAndDropsTheResult)
{
    Queue("/hold", "running");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    Queue("/text", "queued");
    EXPECT_EQ(m_extrasAlive, 2);
    // The aborted first result waits in the GUI queue when the component goes.
    ASSERT_TRUE(loopback::WaitUntil([&]() { return m_synth->m_scheduler->GetGuiQueueSize() > 0; }));
    // The second request has not started, since that takes the handling of the first result, so
    // nothing else can have been queued.
    ASSERT_EQ(m_synth->m_scheduler->GetGuiQueueSize(), 1u);
    // The component leaves the graph before it is deleted, because the fixture deletes the graph
    // itself later.
    m_root->m_content->RemoveComponent(m_request);
    delete m_request;
    // Both are gone: the one in the undelivered result and the one of the request still waiting.
    EXPECT_EQ(m_extrasAlive, 0);
    m_clock.Advance(10);
    m_synth->m_scheduler->RunIdle();
    m_synth->m_scheduler->RunDueGuiEvents();
    EXPECT_EQ(m_synth->m_scheduler->GetGuiQueueSize(), 0u);
    // Running the queue after the component's end delivers nothing, and the single request at the
    // server shows that the waiting one was not sent.
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_server->Requests().size(), 1u);
}

TEST_F(HttpBaseRequest, DestroyingTheComponentDuringATransferWaitsForItsWorker)
{
    Queue("/hold", "running");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    m_root->m_content->RemoveComponent(m_request);
    // Unlike in the test before, the transfer is still held open by the server here, so the
    // destructor itself has to abort it and wait for the worker.
    delete m_request;
    EXPECT_EQ(m_extrasAlive, 0);
    m_clock.Advance(10);
    m_synth->m_scheduler->RunIdle();
    m_synth->m_scheduler->RunDueGuiEvents();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(HttpBaseRequest, DetachAbortsTheTransferAndStillDeliversItsResult)
{
    Queue("/hold", "detached");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    m_request->Detach();
    // The detach does not return before the worker has ended, so this holds without waiting.
    EXPECT_FALSE(m_request->HasWorker());
    // The result was queued as usual, and a detached component still receives it.
    DeliverOne();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].code, CInstHttpBaseRequest::kAbortedCode);
    m_request->Attach();
}

TEST_F(HttpBaseRequest, ARequestQueuedBehindADetachedTransferStillRuns)
{
    Queue("/hold", "first");
    ASSERT_TRUE(m_server->WaitForRequests(1));
    Queue("/hold", "second");
    Queue("/text", "third");
    EXPECT_EQ(m_request->GetQueuedCount(), 2u);
    // Handling the aborted first result starts the second transfer, which the server holds again.
    DeliverOne();
    // Without this wait the detach could come before the second transfer had reached the server.
    ASSERT_TRUE(m_server->WaitForRequests(2));
    // The detach cancels the second transfer only: the third runs after it.
    m_request->Detach();
    m_request->Attach();
    DeliverOne();
    // The first of these deliveries brings the cancelled second request and starts the third; the
    // other brings the third's result.
    DeliverOne();
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[1].tag, "second");
    EXPECT_EQ(m_log[1].code, CInstHttpBaseRequest::kAbortedCode);
    EXPECT_EQ(m_log[2].tag, "third");
    EXPECT_EQ(m_log[2].code, 0);
    EXPECT_EQ(m_log[2].body, TestHttpServer::kTextBody);
}

TEST_F(HttpBaseRequest, FailedEasyInitDeliversItsCode)
{
    // The function is replaced for the whole process, so the old one is put back before the first
    // check that could leave the test early.
    HttpEasyInitFunction previous = SetHttpEasyInit(&FailingEasyInit);
    Queue("/text", "no handle");
    DeliverOne();
    SetHttpEasyInit(previous);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].tag, "no handle");
    EXPECT_EQ(m_log[0].code, CURLE_FAILED_INIT);
    // There was no transfer that could describe the failure, so the code alone reports it, without
    // text or chunks.
    EXPECT_EQ(m_log[0].errorText, "");
    EXPECT_EQ(m_log[0].chunks, 0u);
    EXPECT_TRUE(m_server->Requests().empty());
}

// The address is a path on the test server if viaServer is set and a complete URL otherwise;
// follow switches redirects on for the case.
struct SchemeCase
{
    const char* name;
    bool viaServer;
    const char* url;
    bool follow;
    int32_t code;
};

TEST_F(HttpBaseRequest, OnlyHttpAndHttpsAreFetchedAlsoOnRedirects)
{
    // The first case refuses the scheme directly, the second after a redirect; the third shows
    // that a redirect to an allowed scheme still works.
    const SchemeCase cases[] = {
        {"file URL", false, "file:///etc/hostname", false, CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to a file", true, "/to-file", true, CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to http", true, "/to-text", true, CURLE_OK},
    };
    for (const SchemeCase& c : cases)
    {
        // The component is shared by the cases, so the log is emptied to make entry 0 the result
        // of this one.
        m_log.clear();
        m_request->followRedirects = c.follow;
        std::string url = c.viaServer ? m_server->Url(c.url) : c.url;
        // An extra is optional; the result handler sees null.
        m_request->QueueRequest(url, {}, nullptr);
        DeliverOne();
        ASSERT_EQ(m_log.size(), 1u) << c.name;
        EXPECT_EQ(m_log[0].code, c.code) << c.name;
        if (c.code == CURLE_OK)
            EXPECT_EQ(m_log[0].body, TestHttpServer::kTextBody) << c.name;
        else
            EXPECT_NE(m_log[0].errorText, "") << c.name;
    }
}

// With no parent there is no engine and no scheduler to deliver a result, so the request is
// dropped at once and its extra freed before the call returns.
TEST(HttpBaseRequestWithoutEngine, QueuesNothing)
{
    std::vector<Delivered> log;
    RecordingRequest request(nullptr, log);
    int alive = 0;
    request.QueueRequest("http://127.0.0.1:1/", {}, std::make_unique<TaggedExtra>("x", alive));
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(request.HasWorker());
    EXPECT_EQ(request.GetQueuedCount(), 0u);
}

} // namespace
