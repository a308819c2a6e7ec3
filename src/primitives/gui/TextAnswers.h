#pragma once
// What a component that answers its text as values of the drawing types builds for requests:
// one answer of each type for each requesting thread, kept until that thread asks again (an
// array while the text stays as it was built from).

#include "graph/RequestLock.h"
#include "platform/draw/Color.h"

#include <memory>

class CPaintTool;
namespace platform
{
class Font;
class StringFormat;
} // namespace platform

struct CTextAnswers
{
    CThreadAnswers<platform::RectF> areas;
    CThreadAnswers<platform::Color> colours;
    CThreadAnswers<std::unique_ptr<CPaintTool>> paintTools;
    CThreadAnswers<std::unique_ptr<platform::Font>> fonts;
    CThreadAnswers<std::unique_ptr<platform::StringFormat>> formats;
    CThreadAnswers<CVersionedAnswer<CInst::FloatArray>> floatArrays;
    CThreadAnswers<CVersionedAnswer<CInst::IntArray>> intArrays;
    CThreadAnswers<CVersionedAnswer<CInst::StringArray>> stringArrays;
    CThreadAnswers<CVersionedAnswer<CInst::PointArray>> pointArrays;
};
