#pragma once
// The string format components: one builds a string format from three texts (flags,
// alignment, line alignment) and can show a control for it in its module's property panel;
// the other describes a string format in three words.

#include "graph/InstProperty.h"
#include "graph/PublishedValue.h"

#include <memory>
#include <string>

class CInstStringFormat final : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 216;
    CInstStringFormat(CInstCustom* parent, platform::PointF position);
    ~CInstStringFormat() override;

    std::string GetName() override;
    // Versions above 158 hold the property part and the three numbers of the format; older
    // ones hold neither, and the format is computed from the inputs once loading is done.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void CreatePropertyControl() override;
    // The control's format, copied, becomes the component's.
    void OnPropertyValue(int32_t passId, int index) override;
    // The owned format; null before the first build.
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    bool m_computeAfterLoad = false;

private:
    // Replaces the owned format by one made from the inputs read with the pass id.
    void BuildFromInputs(int32_t passId);
    void SetFormat(int32_t flags, int32_t alignment, int32_t lineAlignment);

    // Replaced whole by the holder of the audio mutex; every request reads it as published.
    CPublishedValue<platform::StringFormat> m_format;
};

class CInstStringFormatAttributes final : public CInst
{
public:
    static constexpr int16_t kTypeId = 383;
    CInstStringFormatAttributes(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    // Output 0 the flags, 1 the alignment, 2 the line alignment, as described at the last
    // trigger (or described now, before the first).
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    std::string m_alignment;
    std::string m_lineAlignment;
    std::string m_flags;

private:
    void Describe(int32_t passId);
};

// The numbers of the texts on the inputs of CInstStringFormat: a number as such, else the
// words found in the upper-cased text; 0 for an empty text.
int32_t StringFormatFlagsFromText(const std::string& text);
int32_t AlignmentFromText(const std::string& text);
int32_t LineAlignmentFromText(const std::string& text);
// The words of CInstStringFormatAttributes: "righttoleft", "vertical" and "nowrap" joined with
// ", ", or the flags in decimal when they hold any other bit.
std::string StringFormatFlagsText(int32_t flags);
std::string AlignmentText(int32_t alignment);     // "left", "center", "right"
std::string LineAlignmentText(int32_t alignment); // "top", "center", "bottom"
