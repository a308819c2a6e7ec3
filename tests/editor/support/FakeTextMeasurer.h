#pragma once
// A text measurer for tests: every character is half a grid unit wide. It can be told to
// throw from its next measurements, and counts the measuring graphics it makes and deletes.

#include "editor/support/TextMeasurer.h"

#include <stdexcept>

class FakeTextMeasurer : public ITextMeasurer
{
public:
    platform::Graphics* CreateMeasuringGraphics() override
    {
        ++created;
        // Never dereferenced: only this measurer reads it.
        return reinterpret_cast<platform::Graphics*>(&m_target);
    }
    void DeleteMeasuringGraphics(platform::Graphics* graphics) override
    {
        if (graphics == reinterpret_cast<platform::Graphics*>(&m_target))
            ++deleted;
    }
    float MeasureTextWidth(platform::Graphics*, const std::string& text, Font font) override
    {
        if (throwOnMeasure)
            throw std::runtime_error("measuring failed");
        lastFont = font;
        return 0.5f * static_cast<float>(text.size());
    }
    // Every text is one line of this height.
    float MeasureTextHeight(platform::Graphics*, const std::string&, Font font) override
    {
        lastFont = font;
        return kLineHeight;
    }
    static constexpr float kLineHeight = 1.25f;
    platform::Graphics* Graphics() { return reinterpret_cast<platform::Graphics*>(&m_target); }

    int created = 0;
    int deleted = 0;
    bool throwOnMeasure = false;
    Font lastFont = Font::kLabel;

private:
    char m_target = 0;
};

// A measurer that makes no measuring graphics, so descriptors are built without fitting.
class NoGraphicsTextMeasurer : public ITextMeasurer
{
public:
    platform::Graphics* CreateMeasuringGraphics() override { return nullptr; }
    void DeleteMeasuringGraphics(platform::Graphics*) override {}
    float MeasureTextWidth(platform::Graphics*, const std::string&, Font) override { return 0; }
    float MeasureTextHeight(platform::Graphics*, const std::string&, Font) override { return 0; }
};

// Installs the measurer for the scope of a test.
class ScopedTextMeasurer
{
public:
    explicit ScopedTextMeasurer(ITextMeasurer* measurer) { SetTextMeasurer(measurer); }
    ~ScopedTextMeasurer() { SetTextMeasurer(nullptr); }
    ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
    ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;
};
