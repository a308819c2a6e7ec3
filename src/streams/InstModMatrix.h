#pragma once
// A modulation matrix: stream outputs that each carry the sum of the stream inputs routed to
// them, lane by lane. The routes are a String input of comma-separated pairs "input,output"
// (numbers from 0). One unlinked stream input and one unlinked stream output always follow the
// last linked ones; connectors trimmed from the end are kept for reuse. The sums are compiled
// straight into machine code, three SSE instructions per route and output, addressed from the
// frame register that points at the data block.

#include "graph/Inst.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CInstModMatrix : public CInst
{
public:
    static constexpr int16_t kTypeId = 541;
    // The most stream connectors a loaded matrix makes on either side; a larger saved count is
    // cut to it.
    static constexpr int32_t kMaxExtraConnectors = 1024;

    CInstModMatrix(CInstCustom* parent, platform::PointF position);
    ~CInstModMatrix() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // After a schematic load, once the links are joined: drops a second free output.
    void UpdateOutputs() override;
    platform::RectF GetRect(float zoom) override;
    // Called by the connectors after a link was added or removed.
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    // A connector typed from outside: the next change of links types every connector again.
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // One line from each routed input to its output.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    // Input 0: the routes are read again; a changed text relinks the outputs.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    // The numbers of the outputs that stream input k feeds, and of the inputs output o sums.
    const std::vector<std::vector<int>>& GetRoutesPerInput() const { return m_routesPerInput; }
    const std::vector<std::vector<int>>& GetRoutesPerOutput() const { return m_routesPerOutput; }
    int GetInputType() const { return m_inputType; }
    int GetOutputType() const { return m_outputType; }
    const std::string& GetRoutingText() const { return m_routingText; }

private:
    // Reads input 0 and parses it; a changed text is stored, the body redrawn and true returned.
    bool ReadRouting(int32_t passId);
    // The routes of a text: parsed again only when the text changed since the last parse; for
    // the same text, the routes follow the connector counts.
    void ParseRouting(const std::string& text);
    // The routes of the parsed pairs within the connector counts, put in place for the paints.
    void FillRoutes();
    // The route lists sized to the connector counts, filled again only when a pair of the text
    // comes into them or leaves them.
    void FitRoutes();
    size_t RoutedInputCount() const;
    size_t RoutedOutputCount() const;
    void ResetRoutes();
    // Puts a copy of the routes of each input in place for the paints.
    void PublishRoutes();
    // One free connector on each side after the last linked one, spares taken back first;
    // spares are looked at for links only when one may have them.
    void UpdateConnectors(bool force, bool lookForLinks);
    void TrimSpareConnectors();
    void ApplyTypes();
    void SetAllTypes(int32_t passId, int32_t type);
    // Whether a link change of the connector at the index of a list of count settles at the
    // lists' ends only: the connector is in the list, no spare has links and every connector
    // holds the types, as the last settle left them.
    bool SettlesAtTheEnds(int index, size_t count) const;
    // Shared end of both link handlers, once the types followed the link: every connector
    // typed, or only those at the ends of the lists.
    void SettleTypes(bool everyConnector);
    bool IsStream() const;
    bool IsShownInEditor();
    int16_t GetOutputX() const;
    void AppendInput(int type);
    void AppendOutput(int type);

    int32_t m_activePassId = -1;
    bool m_active = false;
    std::string m_routingText;
    std::vector<std::vector<int>> m_routesPerInput;
    std::vector<std::vector<int>> m_routesPerOutput;
    // The text the routes were parsed from and its pairs of numbers, none negative.
    bool m_parsed = false;
    std::string m_parsedText;
    std::vector<std::pair<int, int>> m_pairs;
    // The routes of each input as the body shows them: a copy put in place whole by each
    // change of the routes (under the audio mutex), which a paint reads without it.
    std::atomic<std::shared_ptr<const std::vector<std::vector<int>>>> m_shownRoutes;
    std::vector<int32_t> m_outputOffsets;
    bool m_allocated = false;
    int32_t m_outputType;
    int32_t m_inputType;
    int32_t m_allocatePassId = -1;
    int32_t m_initDataPassId = -1;
    int32_t m_compilePassIds[4] = {-1, -1, -1, -1};
    int32_t m_endPointPassId = -1;
    int32_t m_reLinkPassId = -1;
    int32_t m_setTypePassId = -1;
    int32_t m_savedType;
    // Set by a load until the update after it.
    bool m_trimAfterLoad = false;
    // Whether every stream connector but the free ones holds the types, as the last settle
    // left them.
    bool m_typesFollow = true;
    // Connectors taken off the ends, lowest index last.
    std::vector<std::unique_ptr<CConnectorIn>> m_spareInputs;
    std::vector<std::unique_ptr<CConnectorOut>> m_spareOutputs;
};
