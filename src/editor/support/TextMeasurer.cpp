#include "editor/support/TextMeasurer.h"

#include <atomic>

namespace
{

class CNullTextMeasurer : public ITextMeasurer
{
public:
    platform::Graphics* CreateMeasuringGraphics() override { return nullptr; }
    void DeleteMeasuringGraphics(platform::Graphics*) override {}
    float MeasureTextWidth(platform::Graphics*, const std::string&, Font) override { return 0; }
};

CNullTextMeasurer g_nullMeasurer;
std::atomic<ITextMeasurer*> g_measurer{&g_nullMeasurer};

} // namespace

ITextMeasurer& GetTextMeasurer()
{
    return *g_measurer.load();
}

void SetTextMeasurer(ITextMeasurer* measurer)
{
    g_measurer = measurer ? measurer : &g_nullMeasurer;
}
