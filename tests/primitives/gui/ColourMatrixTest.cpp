/*
 * Tests a component that parses text into a 5 by 5 colour matrix, and a second one that changes a
 * single entry of a matrix passing through it. The parser is first tested alone on a plain table.
 * The component is then driven through its links: a trigger on input 1 makes it read that input's
 * text, output 0 answers the matrix and output 1 tells whether the text was valid. The later tests
 * cover the order of these updates, the independence of the copies handed out, and a paint that
 * meets a busy audio mutex.
 */
#include "GuiSource.h"
#include "support/ComponentFixture.h"

#include "primitives/gui/InstColorMatrix.h"
#include "registry/FactoryTable.h"
#include "support/PaintReads.h"

#include <string>

namespace colour_matrix_test
{

using Matrix = CInstColorMatrix::Matrix;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                              0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// The numbers 1, 2, ... count joined by the separator.
std::string Numbers(int count, const std::string& separator = ",")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? separator : "") + std::to_string(i);
    return text;
}

// The numbers 1 to count in order, then rest in the remaining entries. Counting(2, 7) is what a
// parse leaves in a table of sevens when it stops after two numbers.
Matrix Counting(int count, float rest)
{
    Matrix matrix;
    for (int i = 0; i < 25; ++i)
        matrix[i] = i < count ? float(i + 1) : rest;
    return matrix;
}

struct ParseCase
{
    const char* name;
    std::string text;
    bool valid;
    Matrix expected; // the table after parsing into one holding 7 everywhere
};

TEST(ColourMatrixText, ParsesTwentyFiveNumbers)
{
    const std::string identity = "1,0,0,0,0, 0,1,0,0,0, 0,0,1,0,0, 0,0,0,1,0, 0,0,0,0,1";
    // Numbers are stored as they are read, so a failed parse still changes the table up to the
    // point where it stops. "1,2,x,4" stores 1 and 2 and does not reach the 4. With 26 numbers the
    // first 25 are stored and the result is still false. Blanks may surround a number but do not
    // separate two of them, so "1 2 3" stores just the 1; one comma after the last number is
    // accepted.
    const ParseCase cases[] = {
        {"identity", identity, true, kIdentity},
        {"final comma", identity + ",", true, kIdentity},
        {"blanks around", "  1 ,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0, 1 \t\n", true,
         kIdentity},
        {"too few", Numbers(24), false, Counting(24, 7)},
        {"exactly enough", Numbers(25), true, Counting(25, 7)},
        {"too many", Numbers(26), false, Counting(25, 7)},
        {"blanks only", Numbers(25, " "), false, Counting(1, 7)},
        {"empty", "", false, Counting(0, 7)},
        {"forms of numbers",
         "-1.5,+2,.5,3.,1e2,2E-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
         true,
         {-1.5f, 2, 0.5f, 3, 100, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a stray word", "1,2,x,4", false, Counting(2, 7)},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix table;
        // The 7 marks entries the parser did not write, which zeros could not do because zeros
        // occur in the texts.
        table.fill(7);
        EXPECT_EQ(CInstColorMatrix::ParseMatrixText(c.text, table), c.valid);
        EXPECT_EQ(table, c.expected);
    }
}

class ColourMatrix : public ComponentFixture
{
protected:
    CInstColorMatrix* MakeMatrix(std::optional<std::string> text)
    {
        auto* matrix =
            static_cast<CInstColorMatrix*>(AddById(schematic, CInstColorMatrix::kTypeId));
        // Without a text the component gets no source at all, and textSource keeps its earlier
        // value.
        if (text)
        {
            // A String output on the Trigger input: the text is there before the link,
            // whose making triggers the input.
            auto* source = new GuiSource(schematic.root, kCtString);
            source->text = *text;
            schematic.root->m_content->AddComponent(source);
            CLink* link = schematic.root->AddLink(source->GetOutput(0), matrix->GetInput(1));
            link->Disconnect(false);
            // Several tests send no trigger of their own after MakeMatrix and rely on this
            // connection to have the text parsed.
            link->Connect(true);
            textSource = source;
        }
        return matrix;
    }
    // The source made by the latest MakeMatrix call that had a text; a second call replaces the
    // pointer to the first one's source.
    GuiSource* textSource = nullptr;

    // Copies the 25 entries, so the result stays as it was when the component changes later. A
    // null answer becomes 25 zeros, so a test that expects null has to call R2L_GetColorMatrix
    // itself.
    static Matrix Answer(CInst* component)
    {
        float* entries = component->R2L_GetColorMatrix(1, 0);
        Matrix matrix{};
        if (entries != nullptr)
            std::copy(entries, entries + 25, matrix.begin());
        return matrix;
    }
};

TEST_F(ColourMatrix, StartsAsTheIdentityAndInvalid)
{
    CInstColorMatrix* matrix = MakeMatrix(std::nullopt);
    EXPECT_EQ(Answer(matrix), kIdentity);
    EXPECT_FALSE(matrix->R2L_GetBoolean(1, 1));
}

TEST_F(ColourMatrix, ATriggerReadsTheTextOfTheTriggerInput)
{
    CInstColorMatrix* matrix = MakeMatrix(Numbers(25));
    matrix->L2R_TriggerId(5, 1);
    EXPECT_EQ(Answer(matrix), Counting(25, 0));
    EXPECT_TRUE(matrix->R2L_GetBoolean(1, 1));
    EXPECT_FALSE(matrix->R2L_GetBoolean(1, 0));
}

TEST_F(ColourMatrix, ATriggerOnTheStringInputDoesNothing)
{
    CInstColorMatrix* matrix = MakeMatrix(std::nullopt);
    GuiSource* text = LinkSource(schematic, matrix, 0, kCtString);
    text->text = Numbers(25);
    matrix->L2R_TriggerId(5, 0);
    EXPECT_EQ(Answer(matrix), kIdentity);
}

TEST_F(ColourMatrix, AShortTextKeepsTheComponentsOwnEarlierNumbers)
{
    CInstColorMatrix* first = MakeMatrix(Numbers(25));
    CInstColorMatrix* second = MakeMatrix("9,9");
    // The second never parsed more than two numbers: the rest is its own table's zeros, not
    // the first component's numbers.
    Matrix expected{};
    // The two nines are followed by zeros even on the diagonal, so the failed parse has also
    // replaced the identity the component started with.
    expected[0] = expected[1] = 9;
    EXPECT_EQ(Answer(second), expected);
    EXPECT_FALSE(second->R2L_GetBoolean(1, 1));
    EXPECT_EQ(Answer(first), Counting(25, 0));
}

TEST_F(ColourMatrix, TheValidFlagFiresBeforeTheMatrixChanges)
{
    CInstColorMatrix* matrix = MakeMatrix(Numbers(25));
    EXPECT_EQ(Answer(matrix), Counting(25, 0));
    textSource->text = "2,0,0,0,0, 0,2,0,0,0, 0,0,2,0,0, 0,0,0,2,0, 0,0,0,0,2";
    RecordingInst* watcher = schematic.Add(1, 0, kCtBoolean);
    schematic.Link(matrix, 1, watcher, 0);
    Matrix seen{};
    bool validSeen = false;
    // This runs inside the L2R_TriggerId call below, while the component is still handling the
    // trigger. The matrix read here is therefore the old one, and the doubled one is there once
    // the call has returned.
    watcher->onTrigger = [&](int32_t, int)
    {
        seen = Answer(matrix);
        validSeen = matrix->R2L_GetBoolean(1, 1);
    };
    matrix->L2R_TriggerId(5, 1);
    EXPECT_EQ(seen, Counting(25, 0));
    EXPECT_TRUE(validSeen);
    Matrix doubled{};
    // Steps of 6 walk the diagonal of a 5 by 5 matrix: 0, 6, 12, 18, 24.
    for (int i = 0; i < 25; i += 6)
        doubled[i] = 2;
    EXPECT_EQ(Answer(matrix), doubled);
}

TEST_F(ColourMatrix, TheTextIsReadAfterLoading)
{
    CInstColorMatrix* matrix = MakeMatrix("");
    textSource->text = Numbers(25);
    // The text changed after the link was made and no trigger followed, so it is this call that
    // reads it. The component saves no data of its own, which makes the text the sole source of
    // its matrix after loading.
    matrix->UpdateOutputs();
    EXPECT_EQ(Answer(matrix), Counting(25, 0));
    EXPECT_TRUE(SaveData(matrix).empty());
}

TEST_F(ColourMatrix, ARequesterMayChangeItsCopyOnly)
{
    CInstColorMatrix* matrix = MakeMatrix(std::nullopt);
    matrix->R2L_GetColorMatrix(1, 0)[0] = 42;
    EXPECT_EQ(Answer(matrix), kIdentity);
}

// The text's read changes the matrix and the valid flag under the audio mutex: a paint, which
// never waits for it, answers its earlier copy while it is busy.
TEST_F(ColourMatrix, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    CInstColorMatrix* matrix = MakeMatrix(std::nullopt);
    auto* source = new GuiSource(schematic.root, kCtString);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(source, 0, matrix, 1);
    // Set after the link, so that making the link does not bring in these numbers and the trigger
    // passed to the helper is what changes the matrix.
    source->text = Numbers(25);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[matrix]
                          {
                              const Matrix answer = Answer(matrix);
                              // The matrix and the flag go into one string, so a paint that mixed
                              // an old matrix with a new flag would differ from both states.
                              return ArrayText(&answer) +
                                     (matrix->R2L_GetBoolean(1, 1) ? "valid" : "invalid");
                          },
                          [matrix] { matrix->L2R_TriggerId(matrix->NewPassId(), 1); }});
}

struct SetterCase
{
    int32_t row;
    int32_t column;
    bool linked;
    int changedEntry; // -1: nothing changes
};

TEST_F(ColourMatrix, TheSetterChangesOneEntryInsideTheMatrix)
{
    // The entry is row * 5 + column: 2 and 3 give 13, 4 and 4 give 24. Row and column are each
    // checked against 0 to 4; row 0 with column 5 would give index 5, which lies inside the table
    // but belongs to the next row. Unlinked inputs count as 0, so the last case sets entry 0 from
    // 1 to 0.
    const SetterCase cases[] = {
        {2, 3, true, 13}, {4, 4, true, 24}, {-1, 0, true, -1},
        {0, 5, true, -1}, {5, 0, true, -1}, {0, 0, false, 0},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        CInst* setter = AddById(schematic, CInstColorMatrixSet::kTypeId);
        GuiSource* upstream = LinkSource(schematic, setter, 0, kCtColourMatrix);
        upstream->hasMatrix = true;
        upstream->matrix = kIdentity;
        const float value = c.linked ? 0.5f : 0.0f;
        if (c.linked)
        {
            LinkSource(schematic, setter, 1, kCtInt)->intValue = c.row;
            LinkSource(schematic, setter, 2, kCtInt)->intValue = c.column;
            LinkSource(schematic, setter, 3, kCtFloat)->floatValue = value;
        }
        float* answer = setter->R2L_GetColorMatrix(1, 0);
        // The setter writes into the copy it was handed and passes the same pointer on, which is
        // why the copy changes while the upstream matrix stays the identity.
        ASSERT_EQ(answer, upstream->copy.data());
        Matrix expected = kIdentity;
        if (c.changedEntry >= 0)
            expected[c.changedEntry] = value;
        EXPECT_EQ(upstream->copy, expected);
        EXPECT_EQ(upstream->matrix, kIdentity);
    }
}

TEST_F(ColourMatrix, TheSetterAnswersNoneWithoutAMatrix)
{
    CInst* setter = AddById(schematic, CInstColorMatrixSet::kTypeId);
    EXPECT_EQ(setter->R2L_GetColorMatrix(1, 0), nullptr);
    // The link alone is not enough: this source has no matrix set, so its null answer is passed
    // on.
    LinkSource(schematic, setter, 0, kCtColourMatrix);
    EXPECT_EQ(setter->R2L_GetColorMatrix(1, 0), nullptr);
}

} // namespace colour_matrix_test
