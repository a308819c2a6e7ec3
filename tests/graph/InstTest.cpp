/*
 * Exercises the behaviour components inherit from CInst: pass ids, moving, loading and saving,
 * connector types, geometry, module membership, MIDI and ownership. Cases often set a bare CInst,
 * which has neither descriptor nor engine, against a component in a TestSchematic, whose engine
 * and module tree it consults, so that both branches of a method are seen. StreamSymbol and
 * SymbolInst supply known connectors and a known body where exact bytes, types or rectangles
 * matter. The fallback pass counter, the preferences and the recorded message boxes outlive a
 * single test, so the tests that depend on them reset, restore or drain them.
 */
#include "GraphFixture.h"

#include "engine/MidiMessage.h"
#include "engine/Preferences.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "graph/SerializeProgress.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>

namespace
{

// Runs SaveCommon into a memory file and returns what was written. The bytes are taken while the
// archive still exists, so the tests also rely on writes reaching the file without a closing step.
std::vector<uint8_t> SaveBytes(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.SaveCommon(archive);
    return file.GetBytes();
}

// A descriptor with generic stream connectors: inputs Stream and StreamBoolean, output
// StreamDouble, plus a Float input that no stream type touches.
struct StreamSymbol
{
    // The id 900 is what SaveCommon later writes as the type id, and the 6 by 4 body is what the
    // geometry tests scale. Changing either changes the expected bytes and rectangles below.
    StreamSymbol() : symbol(900)
    {
        symbol.SetBody({0, 0, 6, 4});
        auto add = [](int type, const char* label, const char* name, float y)
        { return std::make_unique<CSymbolConnector>(GetConnectorSymbol(type), label, name, 0, y); };
        symbol.AddInput(add(kCtStream, "", "in0", 1));
        symbol.AddInput(add(kCtStreamBoolean, "Gate", "gate", 3));
        symbol.AddInput(add(kCtFloat, "", "level", 5));
        symbol.AddOutput(add(kCtStreamDouble, "", "out0", 1));
    }
    CPrimitiveSymbol symbol;
};

// A component that takes its connectors from a descriptor given to it.
class SymbolInst : public CInst
{
public:
    // The base gets type id 0, which attaches no descriptor and creates no connectors, so both are
    // supplied here by hand. The component keeps a pointer to the symbol, which therefore has to
    // outlive it.
    SymbolInst(CPrimitiveSymbol& symbol, CInstCustom* parent = nullptr) : CInst(0, parent, {2, 3})
    {
        m_symbol = &symbol;
        symbol.CreateOutputs(this, m_outputs);
        symbol.CreateInputs(this, m_inputs);
    }
    // Records the position in zoomed units instead of drawing. The graphics pointer is never
    // touched, so tests may pass null, and the size of drawnAt tells how many Draw calls got past
    // the clip test.
    void DrawAt(platform::Graphics*, platform::PointF position, float zoom, const platform::RectF*,
                uint32_t) override
    {
        drawnAt.push_back({position.X * zoom, position.Y * zoom});
    }
    // Notes the engine's update nesting at the moment of the call, since it is back to its old
    // value once UpdateAll returns. Without an engine the value is -1, which differs from a real
    // nesting of 0.
    void UpdateOutputs() override
    {
        CSynth* synth = GetSynth();
        nestingSeen = synth != nullptr ? synth->m_updateNesting : -1;
    }
    std::vector<platform::PointF> drawnAt;
    int32_t nestingSeen = 0;
};

// The fallback counter is shared by all components without an engine, hence the reset first. It
// hands out its current value and then advances, so the first id is 0.
TEST(PassIds, WithoutEngineTheFallbackCounterCountsFromZero)
{
    ResetFallbackPassId();
    CInst component(0, nullptr, {0, 0});
    EXPECT_EQ(component.NewPassId(), 0);
    EXPECT_EQ(component.NewPassId(), 1);
    EXPECT_EQ(component.NewPassId(), 2);
}

// Unlike the fallback counter, the engine's counter advances first and then gives the new value:
// 41 becomes 42, and 42 is both returned and stored.
TEST(PassIds, WithAnEngineTheNextIdIsTheCounterPlusOne)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    schematic.synth.m_passId = 41;
    EXPECT_EQ(component->NewPassId(), 42);
    EXPECT_EQ(schematic.synth.m_passId, 42);
}

// The two counters meet the wrap at different calls. The engine advances first, so its next id
// after the largest value is already the smallest; the fallback still returns the largest value
// once and wraps on the call after.
TEST(PassIds, CountersWrapAroundFromTheLargestToTheSmallestValue)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    schematic.synth.m_passId = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(component->NewPassId(), std::numeric_limits<int32_t>::min());

    ResetFallbackPassId(std::numeric_limits<int32_t>::max());
    CInst loose(0, nullptr, {0, 0});
    EXPECT_EQ(loose.NewPassId(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(loose.NewPassId(), std::numeric_limits<int32_t>::min());
    // Puts the shared counter back to zero, so that later tests do not start from the wrapped
    // value.
    ResetFallbackPassId();
}

// Ids are compared for being different, not for being larger: after 5 is stored, -1 still counts
// as new. An ordering test would refuse the ids that follow a wrap to negative values.
TEST(PassIds, IsNewPassStoresANewIdAndRefusesARepeat)
{
    int32_t stored = -1;
    EXPECT_TRUE(IsNewPass(5, stored));
    EXPECT_EQ(stored, 5);
    EXPECT_FALSE(IsNewPass(5, stored));
    EXPECT_TRUE(IsNewPass(-1, stored));
    EXPECT_EQ(stored, -1);
}

// RenewPassId takes its variable by reference. With an engine in the normal mode it stores and
// returns a fresh id, here 101 after the counter stood at 100; otherwise it returns the variable
// as it is, 17 without an engine and 101 again in mode 1.
TEST(PassIds, RenewPassIdOnlyWithAnEngineInTheNormalMode)
{
    CInst loose(0, nullptr, {0, 0});
    int32_t variable = 17;
    EXPECT_EQ(loose.RenewPassId(variable), 17);

    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    schematic.synth.m_passId = 100;
    EXPECT_EQ(component->RenewPassId(variable), 101);
    EXPECT_EQ(variable, 101);
    EXPECT_TRUE(component->IsNormalTriggerLimit());

    schematic.synth.m_settings->SetTriggerMode(1);
    EXPECT_EQ(component->RenewPassId(variable), 101);
    EXPECT_FALSE(component->IsNormalTriggerLimit());

    // Without an engine the preference "Trigger Limit" decides.
    EXPECT_TRUE(loose.IsNormalTriggerLimit());
    // The preferences are global, so the old value is saved and put back. The EXPECT between does
    // not leave the test on failure, which means the restoring line is still reached.
    const int32_t saved = GetPreferences().m_triggerLimit;
    GetPreferences().m_triggerLimit = 1;
    EXPECT_FALSE(loose.IsNormalTriggerLimit());
    GetPreferences().m_triggerLimit = saved;
}

// With an engine the answer follows m_triggerNesting, which is above zero only while a fan-out is
// being delivered. Without an engine there is no nesting to look at and the answer is true.
TEST(PassIds, IsInTriggerWithoutEngineOrWhileTheEngineFansOut)
{
    CInst loose(0, nullptr, {0, 0});
    EXPECT_TRUE(loose.IsInTrigger());
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    EXPECT_FALSE(component->IsInTrigger());
    schematic.synth.m_triggerNesting = 1;
    EXPECT_TRUE(component->IsInTrigger());
}

struct MoveCase
{
    uint16_t x, y;
    platform::PointF delta;
    uint16_t newX, newY;
    bool changed;
};

void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << "(" << c.x << ", " << c.y << ") by (" << c.delta.X << ", " << c.delta.Y << ")";
}

class MoveBy : public ::testing::TestWithParam<MoveCase>
{
};

// The offset is rounded first and then added: 10 - 0.5 gives 9 because -0.5 becomes -1, whereas
// rounding the sum 9.5 would give 10. The result is clamped to 0..65535, so 65000 + 1000 ends at
// 65535. The return value tells whether the position really changed, which is why 65535 + 1
// answers false.
TEST_P(MoveBy, RoundsHalvesAwayFromZeroAndClamps)
{
    const MoveCase& c = GetParam();
    CInst component(0, nullptr, {static_cast<float>(c.x), static_cast<float>(c.y)});
    EXPECT_EQ(component.MoveBy(c.delta), c.changed);
    EXPECT_EQ(component.GetX(), c.newX);
    EXPECT_EQ(component.GetY(), c.newY);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveBy,
                         ::testing::Values(MoveCase{1, 1, {-2.6f, 0.4f}, 0, 1, true},
                                           MoveCase{10, 10, {0.5f, -0.5f}, 11, 9, true},
                                           MoveCase{65000, 3, {1000.0f, 0}, 65535, 3, true},
                                           MoveCase{65535, 3, {1.0f, 0.3f}, 65535, 3, false},
                                           MoveCase{4, 4, {0.4f, -0.4f}, 4, 4, false}));

// The constructor drops the fraction, so 3.9 becomes 3, while MoveBy rounds. The last pass id
// starts at -1, which differs from 0, the first id of the fallback counter.
TEST(Construction, PositionsAreTruncatedTowardZero)
{
    CInst component(0, nullptr, {3.9f, 7.2f});
    EXPECT_EQ(component.m_x, 3);
    EXPECT_EQ(component.m_y, 7);
    EXPECT_EQ(component.m_index, -1);
    EXPECT_EQ(component.m_lastPassId, -1);
    EXPECT_EQ(component.m_symbol, nullptr);
    EXPECT_TRUE(component.m_inputs.empty());
}

TEST(Construction, ADescriptorGivesConnectorsWithTheirTypes)
{
    // The first built-in type with connectors.
    int id = 2;
    // Looks for a descriptor with both inputs and outputs, so that neither comparison below runs
    // over an empty list. Slots may be null, so the pointer is tested before use.
    for (; id < kPrimitiveSymbolSlots; ++id)
    {
        CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
        if (symbol != nullptr && !symbol->GetInputs().empty() && !symbol->GetOutputs().empty())
            break;
    }
    // When the search finds nothing, id equals kPrimitiveSymbolSlots. The fatal assertion ends the
    // test before that value is used as a type id.
    ASSERT_LT(id, kPrimitiveSymbolSlots);
    CInst component(static_cast<int16_t>(id), nullptr, {0, 0});
    CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    // The sizes are asserted fatally because the loop below indexes both lists with the same i.
    ASSERT_EQ(component.m_inputs.size(), symbol->GetInputs().size());
    ASSERT_EQ(component.m_outputs.size(), symbol->GetOutputs().size());
    for (size_t i = 0; i < component.m_inputs.size(); ++i)
    {
        EXPECT_EQ(component.m_inputs[i]->GetIndex(), static_cast<int>(i));
        EXPECT_EQ(component.m_inputs[i]->GetType(), symbol->GetInputs()[i]->GetTypeCode());
        EXPECT_EQ(component.m_inputs[i]->GetPreviousType(), 0);
        EXPECT_TRUE(component.m_inputs[i]->m_label.empty());
    }
}

// One stored form of a position: the format version, the raw bytes (x, y, then the label "ab"
// behind its length byte) and the position expected after loading.
struct PositionCase
{
    int version;
    std::vector<uint8_t> bytes;
    uint16_t x, y;
};

void PrintTo(const PositionCase& c, std::ostream* out)
{
    *out << "version " << c.version << " to (" << c.x << ", " << c.y << ")";
}

class LoadCommon : public ::testing::TestWithParam<PositionCase>
{
};

// Version 120 stores each coordinate in one byte, versions 121 and 170 in two with the low byte
// first. Values above 1020 are folded back by multiples of 1020: FD 03 is 1021 and becomes 1, F8
// 07 is 2040 and becomes 1020. The check that nothing remains shows the right width was chosen,
// since a wrong one would misplace the label as well.
TEST_P(LoadCommon, ReadsPositionsByVersionAndFoldsThemBack)
{
    const PositionCase& c = GetParam();
    platform::MemFile file(c.bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    CInst component(0, nullptr, {0, 0});
    component.LoadCommon(archive, c.version);
    EXPECT_EQ(component.m_x, c.x);
    EXPECT_EQ(component.m_y, c.y);
    EXPECT_EQ(component.m_label, "ab");
    EXPECT_EQ(archive.Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LoadCommon,
    ::testing::Values(PositionCase{120, {7, 200, 2, 'a', 'b'}, 7, 200},
                      PositionCase{121, {7, 0, 200, 0, 2, 'a', 'b'}, 7, 200},
                      PositionCase{170, {0xFC, 0x03, 0xFD, 0x03, 2, 'a', 'b'}, 1020, 1},
                      PositionCase{170, {0xF8, 0x07, 0xF9, 0x07, 2, 'a', 'b'}, 1020, 1},
                      // A version compared as a signed 16-bit number: 65656 is 120.
                      PositionCase{65656, {9, 8, 2, 'a', 'b'}, 9, 8}));

// The type id 900 is 0x0384 and comes out as 84 03, low byte first; x 0x0102 follows as 02 01,
// then y, then the label behind its length. A component without a descriptor writes no type id, so
// its bytes begin with the position.
TEST(SaveCommon, WritesTypeIdPositionLabelThenOwnData)
{
    StreamSymbol stream;
    SymbolInst component(stream.symbol);
    component.m_x = 0x0102;
    component.m_y = 3;
    component.m_label = "Lbl";
    EXPECT_EQ(SaveBytes(component),
              (std::vector<uint8_t>{0x84, 0x03, 0x02, 0x01, 0x03, 0x00, 3, 'L', 'b', 'l'}));

    CInst without(0, nullptr, {5, 6});
    EXPECT_EQ(SaveBytes(without), (std::vector<uint8_t>{5, 0, 6, 0, 0}));
}

TEST(SaveCommon, RoundTripsByteForByte)
{
    StreamSymbol stream;
    SymbolInst original(stream.symbol);
    // A length of 300 does not fit in a single byte, so this label takes the longer form of the
    // length prefix that the short labels above never reach.
    original.m_label = std::string(300, 'q');
    std::vector<uint8_t> bytes = SaveBytes(original);

    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    // LoadCommon starts at the position. The type id in front has to be read by the caller, who
    // needs it to choose the component to create.
    EXPECT_EQ(archive.Get<uint16_t>(), 900);
    SymbolInst copy(stream.symbol);
    // The constructor gives copy the same position as original. Clearing it makes the final
    // comparison show that the position came from the stream.
    copy.m_x = copy.m_y = 0;
    copy.LoadCommon(archive, 170);
    EXPECT_EQ(SaveBytes(copy), bytes);
}

// Once the progress attached to the engine is cancelled, SaveCommon and LoadCommon return without
// touching the archive. The five bytes are a complete position (1, 2) with an empty label, so a
// normal load would leave none of them.
TEST(SaveCommon, ACancelledSerializationReadsAndWritesNothing)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    CSerializeProgress progress;
    progress.Attach(&schematic.synth, 10);
    progress.Cancel();
    EXPECT_TRUE(SaveBytes(*component).empty());
    platform::MemFile file(std::vector<uint8_t>{1, 0, 2, 0, 0});
    platform::Archive archive(file, platform::Archive::kLoad);
    component->LoadCommon(archive, 170);
    EXPECT_EQ(archive.Remaining(), 5u);
    progress.Detach();
}

// Three bytes hold x and only the low half of y. The error has to reach the caller as an exception
// and not end in a half-read position.
TEST(SaveCommon, ATruncatedStreamRaisesTheArchiveError)
{
    platform::MemFile file(std::vector<uint8_t>{1, 0, 2});
    platform::Archive archive(file, platform::Archive::kLoad);
    CInst component(0, nullptr, {0, 0});
    EXPECT_THROW(component.LoadCommon(archive, 170), platform::ArchiveException);
}

struct StreamTypeCase
{
    int type;
    int input0, input1, output0;
};

void PrintTo(const StreamTypeCase& c, std::ostream* out)
{
    *out << "type " << c.type;
}

class SetInOutType : public ::testing::TestWithParam<StreamTypeCase>
{
};

// Each connector keeps its declared form and takes over only the kind. With kCtPoly the Stream
// input becomes Poly, the StreamBoolean input PolyBoolean and the StreamDouble output PolyDouble;
// the Float input stays. The form of the given type does not matter, so kCtMono4 and
// kCtMono4Double have the same result.
TEST_P(SetInOutType, GenericStreamConnectorsTakeTheConcreteKind)
{
    const StreamTypeCase& c = GetParam();
    StreamSymbol stream;
    SymbolInst component(stream.symbol);
    component.R2L_SetInOutType(11, c.type, 0);
    EXPECT_EQ(component.m_inputs[0]->GetType(), c.input0);
    EXPECT_EQ(component.m_inputs[1]->GetType(), c.input1);
    EXPECT_EQ(component.m_inputs[2]->GetType(), kCtFloat);
    EXPECT_EQ(component.m_outputs[0]->GetType(), c.output0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SetInOutType,
    ::testing::Values(StreamTypeCase{kCtMono4Double, kCtMono4, kCtMonoBoolean, kCtMono4Double},
                      StreamTypeCase{kCtMono4, kCtMono4, kCtMonoBoolean, kCtMono4Double},
                      StreamTypeCase{kCtPoly, kCtPoly, kCtPolyBoolean, kCtPolyDouble},
                      StreamTypeCase{kCtMono, kCtMono, kCtMonoBoolean, kCtMonoDouble},
                      StreamTypeCase{kCtStream, kCtStream, kCtStreamBoolean, kCtStreamDouble},
                      // Not a stream type: nothing changes.
                      StreamTypeCase{kCtFloat, kCtStream, kCtStreamBoolean, kCtStreamDouble}));

// The pass id 11 is remembered from the first call, so the repeat with kCtPoly is ignored. This is
// what ends the spreading of a type when links lead back to a component already visited.
TEST(SetInOutTypeGuard, ASecondCallWithTheSamePassIdChangesNothing)
{
    StreamSymbol stream;
    SymbolInst component(stream.symbol);
    component.R2L_SetInOutType(11, kCtMono4Double, 0);
    component.R2L_SetInOutType(11, kCtPoly, 0);
    EXPECT_EQ(component.m_inputs[0]->GetType(), kCtMono4);
    EXPECT_EQ(component.m_outputs[0]->GetType(), kCtMono4Double);
}

TEST(OnOutputUnlinked, AnUnlinkedGenericStreamOutputReturnsTheComponentToItsDeclaredTypes)
{
    StreamSymbol stream;
    SymbolInst component(stream.symbol);
    component.R2L_SetInOutType(11, kCtPoly, 0);
    component.OnOutputUnlinked(0);
    EXPECT_EQ(component.m_inputs[0]->GetType(), kCtStream);
    EXPECT_EQ(component.m_inputs[1]->GetType(), kCtStreamBoolean);
    EXPECT_EQ(component.m_outputs[0]->GetType(), kCtStreamDouble);
}

// The position (2, 3) and the 6 by 4 body are both multiplied by the zoom 2. The label rectangle
// starts 1.5 above the given point. Without a descriptor there is no body, and GetRect answers
// with -999 in all four fields, while the label rectangle keeps its width of 6.
TEST(Geometry, RectsFollowTheDescriptorBody)
{
    StreamSymbol stream;
    SymbolInst component(stream.symbol);
    EXPECT_EQ(component.GetRect(2), (platform::RectF{4, 6, 12, 8}));
    EXPECT_EQ(component.GetLabelRect({1, 2}), (platform::RectF{1, 0.5f, 6, 2}));
    CInst without(0, nullptr, {1, 1});
    EXPECT_EQ(without.GetRect(2), (platform::RectF{-999, -999, -999, -999}));
    EXPECT_EQ(without.GetLabelRect({0, 0}).Width, 6);
}

// The body covers x from 2 to 8. A clip starting at 8 shares only the edge and is culled, one
// starting at 7.5 overlaps and is drawn, and a null clip means no culling, which makes two
// drawings.
TEST(Geometry, DrawCullsAgainstTheClipRectangle)
{
    StreamSymbol stream;
    SymbolInst component(stream.symbol); // body (2, 3, 6, 4) at zoom 1
    platform::RectF touching{8, 0, 5, 20};
    component.Draw(nullptr, 1, &touching, 0);
    EXPECT_TRUE(component.drawnAt.empty());
    platform::RectF overlapping{7.5f, 0, 5, 20};
    component.Draw(nullptr, 1, &overlapping, 0);
    component.Draw(nullptr, 1, nullptr, 0);
    EXPECT_EQ(component.drawnAt.size(), 2u);
}

// IsInsideModule follows the chain of parents, so the root counts as well as the direct module.
// IsInRootModule compares the parent with the engine's m_currentModule, not with the top of the
// tree. A parent alone does not make a component part of the schematic: loose names one but was
// never added to its content.
TEST(Kinds, ModuleMembership)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    RecordingInst* inner = schematic.Add(0, 0, kCtFloat, module);
    EXPECT_TRUE(inner->IsInsideModule(module));
    EXPECT_TRUE(inner->IsInsideModule(schematic.root));
    EXPECT_FALSE(inner->IsInsideModule(nullptr));
    EXPECT_TRUE(inner->IsInSchematic());
    EXPECT_EQ(inner->GetSynth(), &schematic.synth);
    EXPECT_FALSE(inner->IsInRootModule());
    schematic.synth.m_currentModule = module;
    EXPECT_TRUE(inner->IsInRootModule());
    CInst loose(0, module, {0, 0});
    EXPECT_FALSE(loose.IsInSchematic());
}

TEST(Kinds, UpdateAllRaisesTheUpdateNesting)
{
    // The symbol outlives the schematic, whose component reads it until it is destroyed.
    StreamSymbol stream;
    TestSchematic schematic;
    auto* component = new SymbolInst(stream.symbol, schematic.root);
    schematic.root->m_content->AddComponent(component);
    component->UpdateAll();
    EXPECT_EQ(component->nestingSeen, 1);
    EXPECT_EQ(schematic.synth.m_updateNesting, 0);
}

// Outside loading the call is ignored. While loading, each call adds an entry, and a component
// registered twice is listed twice.
TEST(Kinds, RegisterForUpdateAfterLoadOnlyWhileLoading)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    component->RegisterForUpdateAfterLoad();
    EXPECT_TRUE(schematic.synth.m_afterLoadUpdates.empty());
    schematic.synth.m_loading = true;
    component->RegisterForUpdateAfterLoad();
    component->RegisterForUpdateAfterLoad();
    EXPECT_EQ(schematic.synth.m_afterLoadUpdates.size(), 2u);
}

// A control module that records the triggers entering its input pins.
class TriggeredControl : public CInstCustom
{
public:
    explicit TriggeredControl(CSynth* synth) : CInstCustom(1, nullptr, {0, 0}, synth) {}
    // Keeps only the pin index; the pass id is of no interest to the test.
    void L2R_TriggerId(int32_t, int index) override { triggers.push_back(index); }
    std::vector<int> triggers;
};

// The label is stored in both cases. The control is triggered only while the component is shown in
// the panel, so exactly one entry, pin 0, is expected after two changes.
TEST(Kinds, ANewLabelReachesTheControlOfAComponentInThePropertyPanel)
{
    TestSchematic schematic;
    auto* control = new TriggeredControl(&schematic.synth);
    PanelItemInst component(schematic.root, control);
    component.inPanel = false;
    component.SetLabel("Gain");
    EXPECT_EQ(component.GetLabel(), "Gain");
    EXPECT_TRUE(control->triggers.empty());
    // In the panel, the control's label input (its pin 0) reads the label again.
    component.inPanel = true;
    component.SetLabel("Level");
    EXPECT_EQ(component.GetLabel(), "Level");
    EXPECT_EQ(control->triggers, (std::vector<int>{0}));
}

TEST(Kinds, TheDefaultGetDataReportsAndAnswersNull)
{
    // Drains the boxes left by earlier tests, so that the single box counted below must come from
    // GetData.
    platform::TakeRecordedMessageBoxes();
    CInst component(0, nullptr, {0, 0});
    EXPECT_EQ(component.GetData(), nullptr);
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error: GetData");
}

TEST(Midi, DeferredMessagesGoToTheGuiQueueAndComeBackWith99)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    component->midiDeferred = true;
    CMidiMessage note = CMidiMessage::FromShortMessage(0x90, 60, 100);
    component->OnMidiMessage(note, 2);
    EXPECT_TRUE(component->midiEvents.empty());
    EXPECT_EQ(schematic.synth.m_scheduler->GetGuiQueueSize(), 1u);

    // The GUI pass hands the event back with its tag 99 in place of the index.
    CTimedEventMIDI event(component, note, 99, 0.0);
    // The component is still set to defer, so the tag 99 has to bypass that check; otherwise the
    // event would go back into the queue instead of reaching the handler.
    component->T_Event(&event, 99);
    ASSERT_EQ(component->midiEvents.size(), 1u);
    EXPECT_EQ(component->midiEvents[0].index, 99);
}

// The index passed to T_Event is the one the handler sees: 3 here, although the event itself was
// built with 0.
TEST(Midi, AMidiEventOnAnInputReachesTheMidiHandlerAtOnce)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 0);
    CTimedEventMIDI event(component, CMidiMessage::FromShortMessage(0x80, 1, 2), 0, 0.0);
    component->T_Event(&event, 3);
    ASSERT_EQ(component->midiEvents.size(), 1u);
    EXPECT_EQ(component->midiEvents[0].index, 3);
}

// There are no expectations here; the outcome shows in the memory checks alone. The schematic is
// on the heap so that its destruction happens at a chosen point, after the detached link has been
// freed.
TEST(Ownership, TheModuleDeletesItsComponentsAndLinks)
{
    auto* schematic = new TestSchematic;
    CInstCustom* module = schematic->AddModule();
    RecordingInst* a = schematic->Add(0, 1, kCtFloat, module);
    RecordingInst* b = schematic->Add(1, 0, kCtFloat, module);
    schematic->Link(a, 0, b, 0);
    CLink* detached = schematic->Link(a, 0, b, 0);
    detached->Disconnect(false); // out of every list: the test frees it
    delete detached;
    delete schematic; // the sanitizer build reports anything left or freed twice
}

} // namespace
