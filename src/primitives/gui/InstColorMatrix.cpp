/*
 * Parses a comma-separated text into a table of floats and hands it out as a matrix that a second
 * component can alter on its way downstream. A trigger or a load leads to ReadText, which parses
 * into a local copy, stores the result under the audio engine guard and triggers output 1. Matrix
 * requests travel the other way: CInstColorMatrixSet asks its input 0, writes one entry into the
 * array it receives and returns the same pointer.
 */
#include "primitives/gui/InstColorMatrix.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Format.h"
#include "primitives/gui/InputValues.h"

#include <cctype>

namespace
{

constexpr CInstColorMatrix::Matrix kIdentityColourMatrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                                                            0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

bool IsMatrixBlank(char c)
{
    // std::isspace is undefined for negative values other than EOF, and a plain char can be
    // negative for non-ASCII bytes, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsMatrixDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t SkipMatrixBlanks(const std::string& text, size_t position)
{
    while (position < text.size() && IsMatrixBlank(text[position]))
        ++position;
    return position;
}

size_t SkipMatrixDigits(const std::string& text, size_t position)
{
    while (position < text.size() && IsMatrixDigit(text[position]))
        ++position;
    return position;
}

// The end of a real number starting at the position (optional sign, digits with a decimal
// point that may lead or trail, optional exponent); the position itself when none starts
// there.
size_t ScanMatrixNumber(const std::string& text, size_t start)
{
    size_t position = start;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    const size_t integerEnd = SkipMatrixDigits(text, position);
    bool digits = integerEnd > position;
    position = integerEnd;
    if (position < text.size() && text[position] == '.')
    {
        const size_t fractionEnd = SkipMatrixDigits(text, position + 1);
        // A point needs a digit on at least one side: "5." and ".5" pass, while "." and "-." count
        // as no number.
        if (!digits && fractionEnd == position + 1)
            return start;
        digits = true;
        position = fractionEnd;
    }
    if (!digits)
        return start;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E'))
    {
        // The exponent is taken only when a digit follows it, so "2e+" ends after the 2 and the
        // caller then finds "e" where it wants a comma.
        size_t exponent = position + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const size_t exponentEnd = SkipMatrixDigits(text, exponent);
        if (exponentEnd > exponent)
            position = exponentEnd;
    }
    return position;
}

} // namespace

CInstColorMatrix::CInstColorMatrix(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_matrix(kIdentityColourMatrix)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstColorMatrix::GetName()
{
    return ComponentText(20954, "Colour Matrix");
}

std::string CInstColorMatrix::GetHelpText()
{
    return ComponentText(20953, "Makes a 5 x 5 colour matrix from a text of 25 numbers "
                                "separated by commas.");
}

bool CInstColorMatrix::ParseMatrixText(const std::string& text, Matrix& table)
{
    std::string prepared = text;
    // Trailing blanks go first so that the comma test below sees the last real character. The
    // added comma lets the loop demand one after each number, the 25th included. A blank text
    // becomes empty, gets no comma and fails at the first number.
    while (!prepared.empty() && IsMatrixBlank(prepared.back()))
        prepared.pop_back();
    if (!prepared.empty() && prepared.back() != ',')
        prepared += ',';

    size_t position = SkipMatrixBlanks(prepared, 0);
    for (int item = 0; item < kEntryCount; ++item)
    {
        const size_t end = ScanMatrixNumber(prepared, position);
        if (end == position)
            return false;
        table[item] = static_cast<float>(
            platform::ParseDouble(prepared.substr(position, end - position).c_str()));
        position = SkipMatrixBlanks(prepared, end);
        if (position >= prepared.size() || prepared[position] != ',')
            return false;
        position = SkipMatrixBlanks(prepared, position + 1);
    }
    // A 26th number leaves the position short of the end, so the result is false although the
    // table has been filled.
    return position == prepared.size();
}

void CInstColorMatrix::ReadText(int32_t passId)
{
    Matrix numbers = m_numbers;
    const bool valid = ParseMatrixText(InputString(*this, 1, passId), numbers);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_numbers = numbers;
        m_valid = valid;
    }
    // The first guard has ended before the trigger goes out. m_matrix is replaced only afterwards,
    // so a matrix request answered during the trigger still gets the previous one.
    TriggerOutput(*this, 1, NewPassId());
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_matrix = numbers;
}

void CInstColorMatrix::UpdateOutputs()
{
    ReadText(NewPassId());
}

bool CInstColorMatrix::R2L_GetBoolean(int32_t, int index)
{
    return index == 1 && m_paintedValid.Read(GetSynth(), [this] { return m_valid; });
}

void CInstColorMatrix::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
        ReadText(passId);
}

float* CInstColorMatrix::R2L_GetColorMatrix(int32_t, int)
{
    // Downstream may write into the array, as CInstColorMatrixSet does, so it gets a copy and
    // m_matrix keeps its own values.
    return m_answers.Copy(GetSynth(), [this](Matrix& mine) { mine = m_matrix; })->data();
}

CInstColorMatrixSet::CInstColorMatrixSet(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstColorMatrixSet::GetName()
{
    return ComponentText(20956, "Colour Matrix Set");
}

std::string CInstColorMatrixSet::GetHelpText()
{
    return ComponentText(20955, "Sets one entry (row, column) of the colour matrix that "
                                "passes through it.");
}

float* CInstColorMatrixSet::R2L_GetColorMatrix(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    float* matrix = input != nullptr ? input->R2L_GetColorMatrix(passId) : nullptr;
    if (matrix == nullptr)
        return nullptr;
    // As unsigned values, negative indices become huge: -1 turns into 4294967295 and fails the
    // upper bound below, so no test against zero is needed.
    const auto row = static_cast<uint32_t>(InputInt(*this, 1, passId));
    const auto column = static_cast<uint32_t>(InputInt(*this, 2, passId));
    const float value = InputFloat(*this, 3, passId);
    // Row order gives the offset: row 3, column 3 is 3 * 5 + 3 = 18, the factor from alpha to
    // alpha.
    if (row <= 4 && column <= 4)
        matrix[row * 5 + column] = value;
    return matrix;
}
