#pragma once
// The descriptor of a component type: display name, body, the graphics objects that draw
// it, the input and output connector descriptions, texts, keywords and flags. Descriptors are
// built once by the descriptor table and shared by every component of the type.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CGOConnectorSymbol;
class CGOPrimitiveElement;
class CInst;
class CGOStdPrimitiveLabel;

// Flag bits of a descriptor.
enum PrimitiveSymbolFlag : uint32_t
{
    kSymbolInToolbox = 0x1,
    kSymbolSuperseded = 0x8,
    kSymbolExperimental = 0x10,
    kSymbolFamilyDmx = 0x20,
    kSymbolFamilyQuillbox = 0x40,
    kSymbolFamilyIRacing = 0x80,
    kSymbolFamilyLabJack = 0x100,
    kSymbolFamilyMeasurementComputing = 0x200,
    kSymbolFamilyNetvox = 0x400,
    kSymbolFamilyOwl = 0x800,
    kSymbolFamilyPhidgets = 0x1000,
    kSymbolFamilyWii = 0x2000,
    kSymbolFamilyXBox = 0x4000,
    kSymbolFamilyXimea = 0x8000,
    kSymbolSdkModule = 0x10000,
};

// One connector description: its data type, label, name and offset from the component's
// position.
class CSymbolConnector
{
public:
    CSymbolConnector(CGOConnectorSymbol* typeRecord, std::string label, std::string name, float x,
                     float y);

    // Never null; owned by the connector type table.
    CGOConnectorSymbol* GetTypeRecord() const { return m_typeRecord; }
    // The code of the connector's data type.
    int GetTypeCode() const;
    const std::string& GetLabel() const { return m_label; }
    const std::string& GetName() const { return m_name; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetX(float x) { m_x = x; }

private:
    CGOConnectorSymbol* m_typeRecord;
    std::string m_label;
    std::string m_name;
    float m_x;
    float m_y;
};

class CPrimitiveSymbol
{
public:
    using Graphics = std::vector<std::unique_ptr<CGOPrimitiveElement>>;
    using Connectors = std::vector<std::unique_ptr<CSymbolConnector>>;

    // An empty descriptor: no name, body (0, 0, 0, 0), empty lists, flags 0.
    explicit CPrimitiveSymbol(int id);
    ~CPrimitiveSymbol();
    CPrimitiveSymbol(const CPrimitiveSymbol&) = delete;
    CPrimitiveSymbol& operator=(const CPrimitiveSymbol&) = delete;

    int16_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // The body rectangle, relative to the component's position, in grid units.
    platform::RectF GetBody() const { return {m_x, m_y, m_width, m_height}; }
    void SetBody(const platform::RectF& body);
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    void SetSize(float width, float height);

    uint32_t GetFlags() const { return m_flags; }
    void AddFlags(uint32_t bits) { m_flags |= bits; }

    // Appends the text when it is not empty.
    void AddText(const std::string& text);
    const std::vector<std::string>& GetTexts() const { return m_texts; }
    const std::vector<std::string>& GetKeywords() const { return m_keywords; }
    void SetKeywords(const std::vector<std::string>& keywords) { m_keywords = keywords; }
    // True when the text equals one of the keywords.
    bool HasKeyword(const std::string& text) const;

    // Graphics objects in drawing order.
    void AddGraphic(std::unique_ptr<CGOPrimitiveElement> graphic);
    const Graphics& GetGraphics() const { return m_graphics; }
    // The first graphics object of the kind, or null.
    CGOPrimitiveElement* FindGraphic(int kind) const;
    // The first background, or null.
    CGOPrimitiveElement* FindBackground() const;
    // The input labels (kind 2006) or the output labels (kind 2007), by ascending row index.
    std::vector<CGOStdPrimitiveLabel*> GetConnectorLabels(bool inputs) const;
    // In the shadow pass every visible background draws its shadow; otherwise every visible
    // object draws itself, in list order. With a component, each connector label is drawn as
    // the component asks for the connector on the label's row (shown, dimmed or hidden).
    void DrawGraphics(platform::Graphics* graphics, float zoom, platform::PointF position,
                      bool shadowPass, CInst* component = nullptr) const;
    // The index of the input (or output) on the connector row of a label's row index; -1 when
    // no connector of that side sits there.
    int ConnectorOnLabelRow(bool input, unsigned rowIndex) const;

    void AddInput(std::unique_ptr<CSymbolConnector> input);
    void AddOutput(std::unique_ptr<CSymbolConnector> output);
    const Connectors& GetInputs() const { return m_inputs; }
    const Connectors& GetOutputs() const { return m_outputs; }
    // Appends a connector per description to the component's list, with its index, offsets
    // and type record; the connector's own label stays empty.
    void CreateInputs(CInst* component, std::vector<CConnectorIn*>& inputs) const;
    void CreateOutputs(CInst* component, std::vector<CConnectorOut*>& outputs) const;

    // True when a connector carries the type code, or is a generic stream (Stream,
    // StreamBoolean, StreamDouble) of the category that holds the code.
    bool UsesType(int code) const;

private:
    int16_t m_id;
    std::string m_name;
    float m_x = 0;
    float m_y = 0;
    float m_width = 0;
    float m_height = 0;
    Graphics m_graphics;
    Connectors m_inputs;
    Connectors m_outputs;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_keywords;
    uint32_t m_flags = 0;
};
