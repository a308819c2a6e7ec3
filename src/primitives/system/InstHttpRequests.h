#pragma once
// Three components that fetch a URL (a GET, or a multipart form post when form fields are
// given) and hand the answer to the schematic: as text, as a decoded bitmap, or written to a
// file. Each sets its own time-outs and body limit; results arrive on the GUI thread.

#include "graph/RequestLock.h"
#include "platform/draw/Bitmap.h"
#include "primitives/system/InstHttpBaseRequest.h"

#include <memory>

// The start of every request: the trimmed URL, the form fields from the name and value
// arrays at inputs 1 and 2, paired up to the shorter of them.
class CInstHttpRequestBase : public CInstHttpBaseRequest
{
public:
    CInstHttpRequestBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                         long timeoutSeconds, int64_t bodyLimit);
    bool IsInputLinked(int index) override;

protected:
    // Reads the URL and the form fields and queues the request; nothing for an empty URL.
    void Start(std::unique_ptr<HttpRequestExtra> extra);
    void SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle) override;

private:
    const long m_timeoutSeconds;
};

class CInstHttpStringRequest final : public CInstHttpRequestBase
{
public:
    static constexpr int16_t kTypeId = 683;
    CInstHttpStringRequest(CInstCustom* parent, platform::PointF position);
    // Ends a running transfer first: its worker calls this component's own overrides.
    ~CInstHttpStringRequest() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

protected:
    void PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                       HttpResult& result) override;
    void OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                      const HttpResult& result) override;

private:
    std::string m_response;
    std::string m_error;
    bool m_success = false;
    // A paint's answers (RequestLock.h).
    CPaintKept<std::string> m_paintedResponse;
    CPaintKept<std::string> m_paintedError;
    CPaintKept<bool> m_paintedSuccess;
};

class CInstHttpBitmapRequest final : public CInstHttpRequestBase
{
public:
    static constexpr int16_t kTypeId = 686;
    CInstHttpBitmapRequest(CInstCustom* parent, platform::PointF position);
    // Ends a running transfer first: its worker calls this component's own overrides.
    ~CInstHttpBitmapRequest() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;

protected:
    // An HTTP status of 400 or more fails, so that an error page is no image.
    void SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle) override;
    void PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                       HttpResult& result) override;
    void OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                      const HttpResult& result) override;

private:
    // Shared with the threads other than the audio thread that were answered it, for which it
    // lives until they ask again.
    std::shared_ptr<platform::Bitmap> m_image;
    bool m_success = false;
    std::string m_error;
    CThreadAnswers<std::shared_ptr<platform::Bitmap>> m_images;
    CPaintKept<std::string> m_paintedError;
    CPaintKept<bool> m_paintedSuccess;
};

class CInstHttpFileRequest final : public CInstHttpRequestBase
{
public:
    static constexpr int16_t kTypeId = 687;
    CInstHttpFileRequest(CInstCustom* parent, platform::PointF position);
    // Ends a running transfer first: its worker calls this component's own overrides.
    ~CInstHttpFileRequest() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

protected:
    // An HTTP status of 400 or more fails, so that no error page is saved as the file.
    void SetTransferOptions(const platform::CurlLibrary& curl, CURL* handle) override;
    void PrepareResult(HttpRequestExtra* extra, HttpReceivedData& data,
                       HttpResult& result) override;
    void OnHttpResult(HttpRequestExtra* extra, const HttpReceivedData& data,
                      const HttpResult& result) override;

private:
    bool m_success = false;
    std::string m_error;
    CPaintKept<std::string> m_paintedError;
    CPaintKept<bool> m_paintedSuccess;
};
