// The text, bitmap and file request components against the test's HTTP server: GET and form
// posts, empty and non-image bodies, files with and without overwrite, bodies over the limit
// announced or chunked, a second request aborting the first, and refused schemes.
#include "primitives/system/InstHttpRequests.h"

#include "TestHttpServer.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/GraphFixture.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{

using loopback::TestHttpServer;

// A file that cannot be opened reads as an empty string, so comparing with a non-empty body also
// proves that the file exists. Binary mode keeps line ends as they were written.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The server and the request workers run on real threads, while the clock and the GUI queue move
// only when the test moves them. A finished worker leaves its result in the scheduler's GUI queue,
// and the test thread, acting as the GUI thread, runs it. That makes the moment between a finished
// transfer and its delivery observable.
class HttpRequests : public ::testing::Test
{
protected:
    HttpRequests()
    {
        m_synth = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
        m_root = new CInstCustom(1, nullptr, {0, 0}, m_synth.get());
    }
    ~HttpRequests() override
    {
        // The order matters: the graph goes first, because its components may still have workers
        // that talk to the server and post to the synth's scheduler. The clock, a member declared
        // before the synth, outlives them.
        delete m_root;
        m_server.reset();
        m_synth.reset();
    }

    template <typename T> T* Add()
    {
        auto* component = new T(m_root, platform::PointF{0, 0});
        m_root->m_content->AddComponent(component);
        return component;
    }
    // A source on the input, and a recorder on every output.
    RecordingInst* Source(CInst* component, int input, int type)
    {
        // No inputs and one output of the given type; the tests set the value by writing the
        // recorder's fields directly.
        auto* source = new RecordingInst(m_root, 0, 1, type);
        m_root->m_content->AddComponent(source);
        Link(source, 0, component, input);
        return source;
    }
    RecordingInst* Watch(CInst* component)
    {
        // The recorder gets one input per output of the component, linked index to index, so the
        // index of a recorded trigger names the output that fired.
        int outputs = static_cast<int>(component->m_outputs.size());
        auto* watcher = new RecordingInst(m_root, outputs, 0, kCtInt);
        m_root->m_content->AddComponent(watcher);
        for (int output = 0; output < outputs; ++output)
            Link(component, output, watcher, output);
        return watcher;
    }
    void Link(CInst* from, int o, CInst* to, int i)
    {
        auto* link = new CLink(m_root);
        link->SetOutConnector(from->m_outputs[o]);
        link->SetInConnector(to->m_inputs[i]);
        m_root->m_content->AddLink(link);
    }
    // Waits for the worker's "HttpDone", then runs the GUI queue once.
    void DeliverOne()
    {
        CTimedEventScheduler& scheduler = *m_synth->m_scheduler;
        ASSERT_TRUE(loopback::WaitUntil([&]() { return scheduler.GetGuiQueueSize() > 0; }));
        // Time stands still on the manual clock, so it has to move on by hand before the queue is
        // run.
        m_clock.Advance(10);
        scheduler.RunIdle();
        scheduler.RunDueGuiEvents();
    }
    // Lets a test see that a trigger led to no result, where waiting for one would run into the
    // timeout.
    size_t QueuedResults() const { return m_synth->m_scheduler->GetGuiQueueSize(); }
    // Waits for the worker's "HttpDone" without running it.
    void WaitForResult()
    {
        // Stops short of running the queue, so a test can look at what the worker did alone,
        // before the outputs change.
        CTimedEventScheduler& scheduler = *m_synth->m_scheduler;
        ASSERT_TRUE(loopback::WaitUntil([&]() { return scheduler.GetGuiQueueSize() > 0; }));
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::unique_ptr<TestHttpServer> m_server = std::make_unique<TestHttpServer>();
    std::unique_ptr<CSynth> m_synth;
    CInstCustom* m_root;
};

// Text ------------------------------------------------------------------------------------------

class HttpStringRequest : public HttpRequests
{
protected:
    // Inputs 0 to 2 take the address, the field names and the field values, and input 3 is the
    // trigger. Outputs 0 to 2 give the text, the success flag and the error, which the short
    // accessors below read.
    HttpStringRequest()
    {
        request = Add<CInstHttpStringRequest>();
        url = Source(request, 0, kCtString);
        names = Source(request, 1, kCtStringArray);
        values = Source(request, 2, kCtStringArray);
        watcher = Watch(request);
    }
    void Start(const std::string& path)
    {
        // A path that begins with a slash is put on the test server; other text, such as blanks or
        // a complete file URL, goes to the component unchanged.
        url->stringValue = path.rfind("/", 0) == 0 ? m_server->Url(path) : path;
        request->L2R_TriggerId(request->NewPassId(), 3);
    }
    void Fetch(const std::string& path)
    {
        Start(path);
        DeliverOne();
    }
    std::string Text() { return request->R2L_GetString(0, 0); }
    bool Success() { return request->R2L_GetBoolean(0, 1); }
    std::string Error() { return request->R2L_GetString(0, 2); }

    CInstHttpStringRequest* request = nullptr;
    RecordingInst* url = nullptr;
    RecordingInst* names = nullptr;
    RecordingInst* values = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(HttpStringRequest, GetGivesTheBodyAndTriggersEachOutputOnce)
{
    Fetch("/text");
    EXPECT_TRUE(Success());
    EXPECT_EQ(Text(), TestHttpServer::kTextBody);
    EXPECT_EQ(Error(), "");
    std::vector<int> triggered;
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        triggered.push_back(delivery.index);
    // The recorder keeps the triggers in order of arrival, so this checks both that no output
    // fires twice and that the text comes before the success flag and the error.
    EXPECT_EQ(triggered, (std::vector<int>{0, 1, 2}));
    // A reverse search limited to position 0 is a test for a prefix: the result is 0 only if the
    // request begins with this line.
    EXPECT_EQ(m_server->Requests()[0].rfind("GET /text HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpStringRequest, BlankUrlStartsNothing)
{
    // Spaces and a tab count as blank. No worker, no waiting request and no trigger means that the
    // start was dropped before a request was made.
    Start("   \t ");
    EXPECT_FALSE(request->HasWorker());
    EXPECT_EQ(request->GetQueuedCount(), 0u);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(HttpStringRequest, FormFieldsPairUpToTheShorterArray)
{
    // Three names meet two values, so two pairs are sent and "c" is left out.
    names->stringArray = {"a", "b", "c"};
    values->stringArray = {"one", "two"};
    Fetch("/echo");
    EXPECT_EQ(Text(), "ok");
    const std::string sent = m_server->Requests()[0];
    EXPECT_EQ(sent.rfind("POST /echo HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(sent.find("name=\"a\"\r\n\r\none\r\n"), std::string::npos);
    EXPECT_NE(sent.find("name=\"b\"\r\n\r\ntwo\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("name=\"c\""), std::string::npos);

    // With no names the shorter length is 0, and a request without fields goes out as a GET
    // instead of a POST.
    names->stringArray.clear();
    Fetch("/echo");
    EXPECT_EQ(m_server->Requests()[1].rfind("GET /echo HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpStringRequest, EmptyBodySucceedsWithEmptyText)
{
    m_server->SetBody("/empty", "");
    // This leaves a text on the output, so the empty answer that follows has to replace it and not
    // merely leave the initial value.
    Fetch("/text");
    Fetch("/empty");
    EXPECT_TRUE(Success());
    EXPECT_EQ(Text(), "");
}

TEST_F(HttpStringRequest, BodiesOverTheLimitFailAnnouncedOrChunked)
{
    // 11 * 1024 * 1024 is 11534336 bytes, the same size as the chunked path asks for. One body
    // states its length up front, the other has to be counted as it arrives.
    m_server->SetBody("/big", std::string(11 * 1024 * 1024, 'b'));
    for (const char* path : {"/big", "/chunked/11534336"})
    {
        SCOPED_TRACE(path);
        Fetch(path);
        EXPECT_FALSE(Success());
        // The part received before the limit was hit is not given out.
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(Error(), "Maximum file size exceeded");
    }
    // Under the limit a chunked body arrives whole.
    Fetch("/chunked/100000");
    EXPECT_TRUE(Success());
    EXPECT_EQ(Text().size(), 100000u);
}

TEST_F(HttpStringRequest, SecondRequestAbortsTheFirst)
{
    Start("/hold");
    // The first request has to be at the server before the second starts, so that a running
    // transfer is what gets aborted.
    ASSERT_TRUE(m_server->WaitForRequests(1));
    Start("/text");
    // The aborted request still delivers its result, as a failure, and the second request's result
    // follows with the next delivery.
    DeliverOne();
    EXPECT_FALSE(Success());
    EXPECT_NE(Error(), "");
    DeliverOne();
    EXPECT_TRUE(Success());
    EXPECT_EQ(Text(), TestHttpServer::kTextBody);
}

TEST_F(HttpStringRequest, OtherSchemesAreRefusedAlsoAfterRedirects)
{
    // The server answers this path with a redirect to a file URL; the request for "/to-text" below
    // shows that redirects as such are followed, so here it is the scheme that is refused.
    Fetch("/to-file");
    EXPECT_FALSE(Success());
    EXPECT_NE(Error(), "");
    Fetch("file:///etc/hostname");
    EXPECT_FALSE(Success());
    Fetch("/to-text");
    EXPECT_TRUE(Success());
    EXPECT_EQ(Text(), TestHttpServer::kTextBody);
}

// Bitmap ----------------------------------------------------------------------------------------

class HttpBitmapRequest : public HttpRequests
{
protected:
    HttpBitmapRequest()
    {
        request = Add<CInstHttpBitmapRequest>();
        url = Source(request, 0, kCtString);
    }
    void Fetch(const std::string& path)
    {
        url->stringValue = m_server->Url(path);
        // The trigger is input 3, as in the text request; the form inputs 1 and 2 stay unlinked,
        // which makes this a plain GET.
        request->L2R_TriggerId(request->NewPassId(), 3);
        DeliverOne();
    }

    CInstHttpBitmapRequest* request = nullptr;
    RecordingInst* url = nullptr;
};

// The decode runs on the request's worker, with the audio mutex free, before the result's pass,
// which only puts the image in place.
TEST_F(HttpBitmapRequest, TheWorkerDecodesAndTheResultPassOnlyPutsTheImageInPlace)
{
    platform::Bitmap picture(5, 4);
    std::vector<uint8_t> png = platform::EncodePng(picture);
    m_server->SetBody("/picture.png", std::string(png.begin(), png.end()));
    // The probe is set up before the trigger so that it sees the decode step from the start.
    ScopedSlowStepProbe probe;
    url->stringValue = m_server->Url("/picture.png");
    request->L2R_TriggerId(request->NewPassId(), 3);
    WaitForResult();
    EXPECT_TRUE(probe.RanOutsideTheMutex("http bitmap"));
    ASSERT_EQ(probe.Steps("http bitmap").size(), 1u);
    EXPECT_NE(probe.Steps("http bitmap")[0].thread, std::this_thread::get_id());
    // The image is decoded by now, but the output stays empty until the result's pass has run.
    EXPECT_EQ(request->R2L_GetBitmap(0, 0), nullptr);
    DeliverOne();
    ASSERT_NE(request->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(request->R2L_GetBitmap(0, 0)->GetWidth(), 5);
    // The count is still 1, so the pass did not decode a second time.
    EXPECT_EQ(probe.Steps("http bitmap").size(), 1u);
}

TEST_F(HttpBitmapRequest, ImagesDecodeAndOtherBodiesFail)
{
    platform::Bitmap picture(3, 2);
    std::vector<uint8_t> png = platform::EncodePng(picture);
    m_server->SetBody("/picture.png", std::string(png.begin(), png.end()));
    Fetch("/picture.png");
    EXPECT_TRUE(request->R2L_GetBoolean(0, 1));
    ASSERT_NE(request->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(request->R2L_GetBitmap(0, 0)->GetWidth(), 3);

    Fetch("/text");
    EXPECT_FALSE(request->R2L_GetBoolean(0, 1));
    EXPECT_EQ(request->R2L_GetString(0, 2), "Not a valid image");
    // A failed request clears the image of the previous one instead of leaving it on the output.
    EXPECT_EQ(request->R2L_GetBitmap(0, 0), nullptr);

    m_server->SetBody("/empty", "");
    Fetch("/empty");
    // An empty body counts as a success without an image, unlike a body that is not an image.
    EXPECT_TRUE(request->R2L_GetBoolean(0, 1));
    EXPECT_EQ(request->R2L_GetBitmap(0, 0), nullptr);

    // An error page is a failure, not an image to decode.
    Fetch("/missing");
    EXPECT_FALSE(request->R2L_GetBoolean(0, 1));
    EXPECT_NE(request->R2L_GetString(0, 2).find("404"), std::string::npos);
}

// File ------------------------------------------------------------------------------------------

class HttpFileRequest : public HttpRequests
{
protected:
    // Inputs 0, 3 and 4 take the address, the file path and the overwrite flag, and input 5 is the
    // trigger. The outputs differ from the text request's: 0 is the success flag and 1 the error.
    HttpFileRequest()
    {
        request = Add<CInstHttpFileRequest>();
        url = Source(request, 0, kCtString);
        path = Source(request, 3, kCtString);
        overwrite = Source(request, 4, kCtBoolean);
    }
    void Fetch(const std::string& urlPath, const std::string& file)
    {
        url->stringValue = m_server->Url(urlPath);
        path->stringValue = file;
        request->L2R_TriggerId(request->NewPassId(), 5);
        DeliverOne();
    }
    bool Success() { return request->R2L_GetBoolean(0, 0); }
    std::string Error() { return request->R2L_GetString(0, 1); }

    TempFolder folder;
    CInstHttpFileRequest* request = nullptr;
    RecordingInst* url = nullptr;
    RecordingInst* path = nullptr;
    RecordingInst* overwrite = nullptr;
};

TEST_F(HttpFileRequest, WritesNewFilesInNewFoldersAndOverwritesOnlyWhenAsked)
{
    const std::string target = folder.Path() + "/new/deeper/body.txt";
    // The blanks around the path are trimmed, and both missing folders are created on the way.
    Fetch("/text", "  " + target + " ");
    EXPECT_TRUE(Success());
    EXPECT_EQ(ReadFile(target), TestHttpServer::kTextBody);

    // This address answers "ok", a different body, so the file's content tells which of the
    // requests wrote it.
    Fetch("/echo", target);
    EXPECT_FALSE(Success());
    EXPECT_EQ(Error(), "File already exists");
    EXPECT_EQ(ReadFile(target), TestHttpServer::kTextBody);

    overwrite->boolValue = true;
    Fetch("/echo", target);
    EXPECT_TRUE(Success());
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(ReadFile(target), "ok");
}

// The file is written on the request's worker, with the audio mutex free, before the result's
// pass, which only sets the outputs.
TEST_F(HttpFileRequest, TheWorkerWritesTheFileBeforeTheResultPass)
{
    const std::string target = folder.Path() + "/body.txt";
    ScopedSlowStepProbe probe;
    url->stringValue = m_server->Url("/text");
    path->stringValue = target;
    request->L2R_TriggerId(request->NewPassId(), 5);
    WaitForResult();
    // The file is complete while the result still waits in the queue, and the success output has
    // not changed yet.
    EXPECT_EQ(ReadFile(target), TestHttpServer::kTextBody);
    EXPECT_TRUE(probe.RanOutsideTheMutex("http file"));
    EXPECT_FALSE(Success());
    DeliverOne();
    EXPECT_TRUE(Success());
}

TEST_F(HttpFileRequest, FailuresLeaveNoFile)
{
    const std::string target = folder.Path() + "/missing.txt";
    Fetch("/missing", target);
    EXPECT_FALSE(Success());
    EXPECT_FALSE(FileExists(target));
    // A blank path starts nothing.
    url->stringValue = m_server->Url("/text");
    path->stringValue = "   ";
    request->L2R_TriggerId(request->NewPassId(), 5);
    EXPECT_EQ(QueuedResults(), 0u);
    // The one request counted is the earlier one for the missing page; the blank path was turned
    // down before anything was sent.
    EXPECT_EQ(m_server->Requests().size(), 1u);
    // A folder where the file should be cannot be written.
    CreateFolderPath(folder.Path() + "/taken");
    Fetch("/text", folder.Path() + "/taken");
    EXPECT_FALSE(Success());
    // Overwriting is not asked for here either, yet a folder gives this message and not the one
    // about an existing file.
    EXPECT_EQ(Error(), "File is not writable");
}

} // namespace
