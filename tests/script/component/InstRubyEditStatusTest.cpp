#include "ScriptComponentFixture.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "support/WorkGrowth.h"

namespace
{

class ScriptStatusTest : public ScriptComponentTest
{
protected:
    // Renders the pane at the zoom; the image's height, 0 without one.
    int32_t Render(CInstRubyEdit* script, float zoom = 8)
    {
        platform::Bitmap surface(16, 16);
        platform::Graphics graphics(&surface);
        script->DrawStatusPane(graphics, zoom);
        const platform::Bitmap* image = script->GetStatusImage();
        return image ? image->GetHeight() : 0;
    }
    // How many rows of the image hold a pixel of the colour.
    static int RowsWith(const platform::Bitmap& image, uint32_t argb)
    {
        int rows = 0;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x)
                if (image.GetPixels()[size_t(y) * image.GetWidth() + x] == argb)
                {
                    ++rows;
                    break;
                }
        return rows;
    }
};

TEST_F(ScriptStatusTest, NothingToShowLeavesTheStatusLine)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    EXPECT_EQ(Render(script), 0);
    EXPECT_TRUE(script->ShowsStatusText());
}

TEST_F(ScriptStatusTest, TheImageAndTheConsoleHaveUpperLimits)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    script->Resize({32004, 30});
    ASSERT_EQ(script->GetBodyWidth(), 32000);
    script->SetOutputText("result");
    ASSERT_GT(Render(script), 0);
    const platform::Bitmap* image = script->GetStatusImage();
    EXPECT_EQ(image->GetWidth(), 8192);
    // The cut image stays cached while nothing changes.
    Render(script);
    EXPECT_EQ(script->GetStatusImage(), image);
    EXPECT_EQ(RunAs(script, "console.maxLines = 2**31 - 1; console.maxLines"), "10000");
}

// Each write to the console costs what it adds: the console once read its whole text back
// on every write, and kept text without line feeds whole, however long it grew.
TEST_F(ScriptStatusTest, ConsoleWritesCostWhatTheyAddAndLongTextIsCut)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    const std::string piece(16, 'x');
    const double growth = WorkGrowth(
        [&](size_t writes) -> std::function<void()>
        {
            script->ClearConsole();
            return [script, writes, &piece]
            {
                for (size_t k = 0; k < writes; ++k)
                    script->AppendConsoleText(piece);
            };
        },
        8000);
    EXPECT_LT(growth, kMostLinearGrowth);

    // Text without a line feed keeps its last MiB, from the start of a character.
    script->ClearConsole();
    const size_t most = size_t(1) << 20;
    script->AppendConsoleText("\xC3\xA9" + std::string(most - 1, 'a'));
    EXPECT_EQ(script->GetConsoleText(), std::string(most - 1, 'a'));
    script->AppendConsoleText(std::string(2 * most, 'b') + "end");
    const std::string kept = script->GetConsoleText();
    EXPECT_EQ(kept.size(), most);
    EXPECT_TRUE(kept.starts_with("bbb"));
    EXPECT_TRUE(kept.ends_with("bend"));

    // Lines still count from the end: with a limit of 3, the last three of five.
    script->ClearConsole();
    EXPECT_EQ(RunAs(script, "console.maxLines = 3; console.maxLines"), "3");
    for (const char* line : {"one\n", "two\n", "three\nfour", "\nfive\n"})
        script->AppendConsoleText(line);
    EXPECT_EQ(script->GetConsoleText(), "three\r\nfour\r\nfive\r\n");
    script->SetConsoleLineLimit(1);
    EXPECT_EQ(script->GetConsoleText(), "five\r\n");
}

TEST_F(ScriptStatusTest, AnErrorHidesTheOtherTextsAndBlocksAreSeparated)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    script->SetOutputText("result");
    const int32_t one = Render(script);
    ASSERT_GT(one, 0);
    EXPECT_FALSE(script->ShowsStatusText());
    // The image is the body's width at the zoom.
    EXPECT_EQ(script->GetStatusImage()->GetWidth(), 40 * 8);
    // No separator above the first block.
    EXPECT_EQ(RowsWith(*script->GetStatusImage(), 0xffc8c8c8), 0);

    script->AppendConsoleText("console\n");
    const int32_t two = Render(script);
    EXPECT_GT(two, one);
    EXPECT_GT(RowsWith(*script->GetStatusImage(), 0xffc8c8c8), 0);

    script->SetWatch("", "5");
    script->SetErrorText("Line 1: bad", 0);
    const int32_t error = Render(script);
    EXPECT_GT(error, 0);
    EXPECT_LT(error, two);
    EXPECT_EQ(RowsWith(*script->GetStatusImage(), 0xffc8c8c8), 0);
}

TEST_F(ScriptStatusTest, TheImageIsKeptUntilSomethingChanges)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    script->SetWatch("a very long watch name indeed", "1");
    Render(script);
    const platform::Bitmap* first = script->GetStatusImage();
    ASSERT_NE(first, nullptr);
    // A watch whose name is wider than 10 units has its value on the next line.
    const int32_t wide = first->GetHeight();
    Render(script);
    EXPECT_EQ(script->GetStatusImage(), first);
    Render(script, 16);
    EXPECT_NE(script->GetStatusImage(), nullptr);
    EXPECT_EQ(script->GetStatusImage()->GetWidth(), 40 * 16);
    script->ClearWatches();
    script->SetWatch("a", "1");
    EXPECT_LT(Render(script), wide);
    // Switched off, the disabled colours are used: the background changes.
    const uint32_t enabled = script->GetStatusImage()->GetPixels()[0];
    script->SetErrorState(true, false);
    script->SetWatch("a", "1");
    Render(script);
    ASSERT_NE(script->GetStatusImage(), nullptr);
    EXPECT_NE(script->GetStatusImage()->GetPixels()[0], enabled);
}

} // namespace
