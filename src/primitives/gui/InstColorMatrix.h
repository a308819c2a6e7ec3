#pragma once
// Colour matrices: the 5 x 5 floats (rows red, green, blue, alpha, 1; columns the same output
// channels) by which images are recoloured, carried as the address of 25 floats in row order.
// CInstColorMatrix reads one from a text of 25 numbers; CInstColorMatrixSet changes one entry
// of a matrix that passes through it.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <array>
#include <string>

class CInstColorMatrix final : public CInst
{
public:
    static constexpr int16_t kTypeId = 373;
    static constexpr int kEntryCount = 25;
    using Matrix = std::array<float, kEntryCount>;

    // The identity; registered to read its text after a load.
    CInstColorMatrix(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Reads the text with a fresh pass id.
    void UpdateOutputs() override;
    // The valid flag on output 1; false on any other.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    // Input 1 (Trigger) only: the text is read through that input's link.
    void L2R_TriggerId(int32_t passId, int index) override;
    // A copy of the matrix that the requester may change; the requesting thread's next request
    // overwrites it.
    float* R2L_GetColorMatrix(int32_t passId, int index) override;

    // Parses the text into the component's number table: 25 numbers each followed by ",",
    // blanks between tokens; a missing final comma is added. Numbers are stored as they match,
    // so a text that fails after k numbers has changed the first k entries. True when the
    // whole text is the 25 numbers.
    static bool ParseMatrixText(const std::string& text, Matrix& table);

    // Changed by the text's reads under the audio mutex.
    Matrix m_matrix;
    bool m_valid = false;

private:
    void ReadText(int32_t passId);

    CThreadAnswers<Matrix> m_answers;
    CPaintKept<bool> m_paintedValid;

    // Each component parses into a table of its own, so that parses on different threads
    // cannot mix numbers and a short text keeps this component's earlier numbers.
    Matrix m_numbers{};
};

class CInstColorMatrixSet final : public CInst
{
public:
    static constexpr int16_t kTypeId = 374;
    CInstColorMatrixSet(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The upstream matrix with the entry at (row, column) set to the value when both lie in
    // 0..4; the upstream's copy is changed in place. Null when there is no matrix.
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
};
