#pragma once
// The base of the bitmap components that answer a bitmap of their own on output 0: none until
// they have one; it is freed when replaced and with the component. Triggers replace it under the
// audio mutex; a thread other than the audio thread (a paint) is answered the bitmap itself,
// kept alive for it until it asks again (RequestLock.h).

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <memory>

class CInstOwnedBitmap : public CInst
{
public:
    CInstOwnedBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstOwnedBitmap() override;

    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;

protected:
    std::shared_ptr<platform::Bitmap> m_bitmap;

private:
    CThreadAnswers<std::shared_ptr<platform::Bitmap>> m_answers;
};
