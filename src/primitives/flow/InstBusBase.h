#pragma once
// What the two bus components share: the element names read from input 0, the body width that
// the editor resizes, the saved form (element count and body width) and the growth of the
// element connectors, which are kept in step with the names and reuse spare connectors.

#include "engine/GuiThreadHandOver.h"
#include "graph/Inst.h"

#include <memory>
#include <string>
#include <vector>

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;

class CInstBusBase : public CInst
{
public:
    // The saved element count is one byte: no more element connectors are ever arranged.
    static constexpr size_t kMaxElements = 255;
    // The first format version that saves the body width.
    static constexpr int kBodyWidthVersion = 91;
    // The widest body: the output offsets are 16-bit.
    static constexpr float kMaxBodyWidth = 32000;
    static constexpr const char* kNotApplicable = "*not applicable";
    // What the body shows on an element connector beyond the names.
    static constexpr const char* kNotApplicableShort = "*n/a";

    CInstBusBase(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstBusBase() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // New width = max(descriptor width, requested width) - 2, rounded; every output follows it.
    bool Resize(platform::PointF size) override;
    bool HasBodyControl() override { return true; }
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    // The background as wide as the body and as high as the rows, the title as wide.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // Each element's name on its label ("*n/a" beyond the names), cut to the body width less
    // 2; none while the body is 2 wide or narrower.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    // The names, parsed first when they are not yet.
    const std::vector<std::string>& GetNames();
    float GetBodyWidth() const { return m_bodyWidth; }

protected:
    // Pulls the names input with a fresh pass id and splits it: "," and line breaks separate,
    // names are trimmed, empty names are kept.
    virtual void ParseNames();
    // The element connectors on the component's side and their count.
    virtual size_t GetElementCount() const = 0;
    // The element connector (0 is the first element) and whether elements are inputs.
    virtual CConnectorBase* GetElement(size_t element) const = 0;
    virtual bool HasElementInputs() const = 0;
    // Appends an element connector of type Template (a spare one first when there is one).
    virtual void AppendElement() = 0;
    // Brings linked spares back, then grows the element connectors to the names (at most
    // kMaxElements), spares first.
    virtual void ArrangeElements() = 0;
    // Takes unlinked element connectors beyond the names off the end.
    virtual void TrimElements() = 0;
    virtual void RefreshElements() = 0;
    // The number of elements the connectors are arranged for.
    size_t GetTargetCount() const;
    // Rebuilds the engine's audio, after the hold for a holder of the audio mutex (a pass:
    // CSynth::RebuildAudioOutsideHold); nothing without engine or while its stream compiling is
    // suspended.
    void RebuildAudio();
    // Indices of the names equal to name; with everyForEmpty an empty name matches them all.
    std::vector<size_t> Matching(const std::string& name, bool everyForEmpty = false);
    // The index of the first name equal to name; -1 when none is.
    int FirstMatching(const std::string& name);
    // The default body width: the descriptor's width less 2.
    float GetDefaultBodyWidth() const;
    // Every output moves to the body width.
    void PlaceOutputs();
    // Minimal body rows (2 for the create, 3 for the extract).
    virtual int GetMinimumRows() const = 0;

    // The names and the element connectors kept in step with them belong to the GUI thread
    // (a change holds the GUI lock and the audio mutex): a new names text that arrives on
    // another thread waits for it.
    std::vector<std::string> m_names;
    bool m_namesParsed = false;
    CGuiThreadHandOver m_namesHandOver;
    float m_bodyWidth = 0;
};

// Grows and trims a list of element connectors with a spare list, for inputs and outputs alike.
template <typename Connector> struct BusElementList
{
    // The connectors of the component (the component's own list) from first on.
    std::vector<Connector*>& connectors;
    size_t first;
    std::vector<std::unique_ptr<Connector>>& spares;

    size_t Count() const { return connectors.size() - first; }
    // Takes the front spare, or null.
    Connector* TakeSpare()
    {
        if (spares.empty())
            return nullptr;
        Connector* connector = spares.front().release();
        spares.erase(spares.begin());
        return connector;
    }
    // Puts the last connector at the front of the spares when it is an unlinked element
    // beyond target.
    bool TrimOne(size_t target)
    {
        if (Count() <= target || connectors.back()->HasLinks())
            return false;
        spares.emplace(spares.begin(), connectors.back());
        connectors.pop_back();
        return true;
    }
    // The index of the last spare with links, -1 when none has any.
    int LastLinkedSpare() const
    {
        for (int i = int(spares.size()) - 1; i >= 0; --i)
            if (spares[size_t(i)]->HasLinks())
                return i;
        return -1;
    }
};

class CFactoryTable;
// Factories of the buses and the multiplexer.
void RegisterBusFactories(CFactoryTable& table);
