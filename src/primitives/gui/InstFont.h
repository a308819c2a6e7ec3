#pragma once
// The font and pen components: the font one builds a font value from a family, a size and a
// style text, the pen one a pen from a colour, a width and a dash style text. Both keep and
// save their value and can show in their module's property panel; their attribute
// counterparts take the values apart again.

#include "graph/InstProperty.h"
#include "graph/RequestLock.h"
#include "primitives/flow/FontInfo.h"
#include "primitives/gui/draw/PaintTool.h"

#include <atomic>
#include <memory>

// The style bits of a style text: a non-zero number wins; otherwise each of "bold",
// "italic", "underline" and "strike" anywhere in the text (any case) adds 1, 2, 4 and 8.
int32_t ParseFontStyleText(const std::string& text);
// The names of the style bits joined by ", "; a style with other bits set as its number.
std::string FontStyleText(int32_t style);
// The family itself when installed; else the first installed one of the comma-separated
// fallback list; else "Arial" (also without any installed family). Names that the shipped
// font mapping places on an installed family count as installed.
std::string ResolveFontFamily(const std::string& family, const std::string& fallbacks);

// The font and pen components keep no value in schematics older than this: they rebuild it
// from their inputs once the load has finished.
constexpr int kFirstStoredFontPenVersion = 159;

class CInstFont final : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 215;
    static constexpr int kControlResource = 4005;

    CInstFont(CInstCustom* parent, platform::PointF position);
    ~CInstFont() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    // Any input: the font is rebuilt, the control told, output 0 fired with a fresh pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // A font of the size times the zoom in pixels; kept until the next request.
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    void CreatePropertyControl() override;
    void OnPropertyValue(int32_t passId, int index) override;

    CFontInfo m_font;
    CPaintKept<CFontInfo> m_paintedFont;
    bool m_oldFormat = false;

private:
    void Rebuild(int32_t passId);
    // The font, read and replaced under the audio mutex.
    CFontInfo CopyFont();
    void PutFont(CFontInfo font);

    // The fonts made for requests, one for each requesting thread.
    CThreadAnswers<std::unique_ptr<platform::Font>> m_fonts;
};

class CInstPen final : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 214;
    static constexpr int kControlResource = 4006;

    CInstPen(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    // Any input: the pen is rebuilt, the control told, output 0 fired with the pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    void CreatePropertyControl() override;
    void OnPropertyValue(int32_t passId, int index) override;

    // Replaced whole by each trigger, load and choice of the control; read by requests of any
    // thread.
    CHeldPaintTool m_paintTool;
    bool m_oldFormat = false;

private:
    void Rebuild(int32_t passId);
};

// Family, size and style text of the font on input 0.
class CInstFontAttributes final : public CInst
{
public:
    static constexpr int16_t kTypeId = 381;

    CInstFontAttributes(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    // Reads the input's font into a new value put in place.
    void ReadFont(int32_t passId);
    // The value in place, read from the input first while it has no family.
    std::shared_ptr<const CFontInfo> ReadFontWhileUnset(int32_t passId);

    // Replaced whole by a trigger, or by a request while it has no family; requests of any
    // thread read the one in place.
    std::atomic<std::shared_ptr<const CFontInfo>> m_font{
        std::make_shared<const CFontInfo>("", 1.0f, 0)};
};

// Colour, width and dash style text of the pen on input 0.
class CInstPenAttributes final : public CInst
{
public:
    static constexpr int16_t kTypeId = 382;

    CInstPenAttributes(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

    // A copy of the input's tool, replaced whole by each trigger; read by requests of any
    // thread.
    CHeldPaintTool m_paintTool;

private:
    void ReadPen(int32_t passId);
    // The pen of the tool in place, for the calling thread until it reads again; none for
    // another kind.
    platform::Pen* Pen() { return m_paintTool.Read()->GetPen(); }

    CThreadAnswers<platform::Color> m_colours;
};
