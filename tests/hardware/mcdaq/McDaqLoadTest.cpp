// A stored schematic with a Measurement Computing board, loaded by a plug-in instance: the
// board takes the configuration text once the schematic has loaded, without a trigger.

#include "McDaqBench.h"
#include "SchematicBuilder.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"
#include "registry/ConnectorTypes.h"
#include "tools/TextConstant.h"

#include <gtest/gtest.h>

using namespace platform::vst;

namespace
{

// Answers the version query, which a VST 2 plug-in may make while it is being created, and returns
// 0 to every other request.
intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class McDaqLoad : private ManualGuiLoop, private McDaqDriverFolder, public testing::Test
{
protected:
    McDaqLoad()
    {
        fake.Reset();
        fake.AddBoard(0);
    }
    // Closes the effect while the fake and the user folders, both members, still exist. After a
    // test that closed it already, the null check skips the dispatcher call.
    ~McDaqLoad() override { Close(); }

    void Close()
    {
        if (m_effect)
            m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f);
        // In VST 2 effClose ends the effect, so the pointer must not be used again, nor a board
        // obtained from it.
        m_effect = nullptr;
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The board of the loaded instance; null when it cannot be found.
    CInstMCDAQ* LoadWithConfiguration(int typeId, const std::string& configuration)
    {
        std::vector<uint8_t> stored;
        {
            // The inner scope ends the builder before the plug-in starts, so only the saved bytes
            // pass from one to the other.
            SchematicBuilder schematic("Root");
            CInst* board = schematic.Add(typeId, 20.0f, 2.0f, "Board");
            CInst* text = AddTextConstant(schematic, configuration, 2.0f, 2.0f);
            // Only the configuration input is linked. Nothing drives the apply input, so a
            // configured board can only come from the load.
            schematic.Link(text->GetOutput(0), board->GetInput(CInstMCDAQ::kInConfiguration));
            stored = schematic.Save();
        }
        // Drops what building the board may have logged, so that the log taken later tells of the
        // load.
        fake.TakeLog();
        CVst2App::Get().StartFromSchematic(std::move(stored), "/plugins/Board.so");
        m_effect = CreateVst2Effect(&Host);
        if (!m_effect)
            return nullptr;
        CInstCustom* root = static_cast<CVst2Plugin*>(m_effect->object)->GetRootModule();
        // The cast also gives null when the component found is of another class.
        return dynamic_cast<CInstMCDAQ*>(root->FindComponentByType(int16_t(typeId)));
    }

    ScopedUserFolders m_folders;
    FakeCbw fake;
    AEffect* m_effect = nullptr;
};

TEST_F(McDaqLoad, BoardTakesItsConfigurationOnceTheSchematicHasLoaded)
{
    auto* daq = dynamic_cast<CInstMCDAQ1208FS*>(
        LoadWithConfiguration(CInstMCDAQ1208FS::kTypeId, "AO, BI, D, R0=BIP5VOLTS"));
    ASSERT_NE(daq, nullptr);
    const CMCDAQBoard1208FS& board = daq->Device();
    // AO makes port A an output (0), BI leaves port B an input (1), and D turns single-ended off.
    // The blanks after the commas must not matter.
    EXPECT_EQ(board.m_portInput[0], 0);
    EXPECT_EQ(board.m_portInput[1], 1);
    EXPECT_EQ(board.m_singleEnded, 0);
    EXPECT_EQ(board.m_ranges[0], 0);
    const std::vector<std::string> log = fake.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "cbDConfigPort 0 10 1"), log.end());
    // The connectors follow: port A's lines are written, port B's read.
    EXPECT_EQ(daq->GetInput(5)->GetType(), kCtBoolean);
    EXPECT_EQ(daq->GetInput(13)->GetType(), kCtBooleanDisabled);
}

TEST_F(McDaqLoad, EveryFamilyTurnsItsLineToAnOutputAfterTheLoad)
{
    struct Case
    {
        int typeId;
        const char* configuration;
        int lineInput; // the input of digital line 3
    };
    for (const Case& c : {Case{CInstMCDAQ1208FS::kTypeId, "AO", 5 + 3},
                          Case{CInstMCDAQ1608FS::kTypeId, "DO3", 3 + 3},
                          Case{CInstMCDAQUSBTEMP::kTypeId, "DO3", 3 + 3}})
    {
        SCOPED_TRACE(c.typeId);
        CInstMCDAQ* daq = LoadWithConfiguration(c.typeId, c.configuration);
        ASSERT_NE(daq, nullptr);
        EXPECT_EQ(daq->GetInput(c.lineInput)->GetType(), kCtBoolean);
        EXPECT_EQ(daq->GetOutput(CInstMCDAQ::kOutFirstLine + 3)->GetType(), kCtBooleanDisabled);
        // The next case needs a fresh application and entry state; an assertion that leaves early
        // is covered by the destructor.
        Close();
    }
}

} // namespace
