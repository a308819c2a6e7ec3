/*
 * Checks a component that gives out the host's vendor, product and a number on three outputs.
 * Until SetHostInfo is called, each output mirrors the input of the same index and passes its
 * triggers on; afterwards the values come from a record shared by the whole process and input
 * triggers stop there. SetHostInfo also fires the outputs of every registered component.
 * Components register when built with a parent or attached, and leave when detached or destroyed.
 */
#include "../graph/GraphFixture.h"

#include "engine/HostInfo.h"
#include "engine/InstVstHostInfo.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// A host-information component fed by a String, a String and an Int source, with a recorder
// on each output.
struct HostInfoSchematic
{
    HostInfoSchematic()
    {
        platform::ResetProcessState();
        // The host record belongs to the process: left over from another test, it would switch the
        // mirroring off.
        ResetHostInfo();
        info = new CInstVstHostInfo(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(info);
        const int types[] = {kCtString, kCtString, kCtInt};
        for (int i = 0; i < 3; ++i)
        {
            sources[i] = schematic.Add(0, 1, types[i]);
            schematic.Link(sources[i], 0, info, i);
            sinks[i] = schematic.Add(1, 0, types[i]);
            schematic.Link(info, i, sinks[i], 0);
        }
        sources[0]->stringValue = "input vendor";
        sources[1]->stringValue = "input product";
        sources[2]->intValue = 17;
    }
    ~HostInfoSchematic() { ResetHostInfo(); }

    TestSchematic schematic;
    CInstVstHostInfo* info = nullptr;
    RecordingInst* sources[3] = {};
    RecordingInst* sinks[3] = {};
};

TEST(InstVstHostInfo, HasStringStringIntConnectors)
{
    HostInfoSchematic s;
    ASSERT_EQ(s.info->m_inputs.size(), 3u);
    ASSERT_EQ(s.info->m_outputs.size(), 3u);
    const int types[] = {kCtString, kCtString, kCtInt};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.info->m_inputs[i]->GetType(), types[i]);
        EXPECT_EQ(s.info->m_outputs[i]->GetType(), types[i]);
    }
    EXPECT_EQ(s.info->GetName(), "");
    EXPECT_EQ(s.info->GetHelpText(), "");
}

TEST(InstVstHostInfo, MirrorsItsInputsBeforeTheHostIsKnown)
{
    HostInfoSchematic s;
    int32_t pass = s.info->NewPassId();
    EXPECT_EQ(s.info->R2L_GetString(pass, 0), "input vendor");
    EXPECT_EQ(s.info->R2L_GetString(pass, 1), "input product");
    // Asking a connector for a type it does not have gives the empty value: no string from the Int
    // connector, and 0 from a String one.
    EXPECT_EQ(s.info->R2L_GetString(pass, 2), "");
    EXPECT_EQ(s.info->R2L_GetInt(pass, 2), 17);
    EXPECT_EQ(s.info->R2L_GetInt(pass, 0), 0);
}

TEST(InstVstHostInfo, PassesInputTriggersOnBeforeTheHostIsKnown)
{
    HostInfoSchematic s;
    for (int i = 0; i < 3; ++i)
    {
        int32_t pass = s.info->NewPassId();
        s.sources[i]->m_outputs[0]->L2R_TriggerId(pass);
        ASSERT_EQ(s.sinks[i]->triggers.size(), 1u);
        // The trigger keeps the pass id it came in with; the component does not draw a new one.
        EXPECT_EQ(s.sinks[i]->triggers[0].passId, pass);
        // Each earlier output fired once, the later ones not yet.
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(s.sinks[other]->triggers.size(), other <= i ? 1u : 0u);
    }
}

TEST(InstVstHostInfo, ShowsTheHostOnceKnownAndIgnoresInputTriggers)
{
    HostInfoSchematic s;
    // The product comes first in this call, but output 0 carries the vendor and output 1 the
    // product.
    SetHostInfo("Product X", "Vendor Y", 4021);
    EXPECT_TRUE(IsHostInfoKnown());
    int32_t pass = s.info->NewPassId();
    EXPECT_EQ(s.info->R2L_GetString(pass, 0), "Vendor Y");
    EXPECT_EQ(s.info->R2L_GetString(pass, 1), "Product X");
    EXPECT_EQ(s.info->R2L_GetInt(pass, 2), 4021);
    // SetHostInfo has fired the outputs itself, so the recorders are emptied before the inputs are
    // tried.
    for (RecordingInst* sink : s.sinks)
        sink->triggers.clear();
    for (int i = 0; i < 3; ++i)
        s.sources[i]->m_outputs[0]->L2R_TriggerId(s.info->NewPassId());
    for (RecordingInst* sink : s.sinks)
        EXPECT_TRUE(sink->triggers.empty());
}

TEST(InstVstHostInfo, NewHostInformationFiresEveryComponentWithItsOwnPassId)
{
    HostInfoSchematic s;
    auto* second = new CInstVstHostInfo(s.schematic.root, {0, 0});
    s.schematic.root->m_content->AddComponent(second);
    RecordingInst* secondSink = s.schematic.Add(1, 0, kCtString);
    s.schematic.Link(second, 1, secondSink, 0);
    std::string seenVendor;
    // Reads the vendor from inside the trigger: the new record has to be stored before the first
    // component is fired, or this would see the old text.
    s.sinks[0]->onTrigger = [&](int32_t pass, int) { seenVendor = s.info->R2L_GetString(pass, 0); };

    // One id is drawn per component, not per output: all three outputs of the first carry before +
    // 1, and the second component carries before + 2.
    int32_t before = s.schematic.synth.m_passId.load();
    SetHostInfo("Product", "Vendor", 1);
    EXPECT_EQ(seenVendor, "Vendor");
    for (RecordingInst* sink : s.sinks)
    {
        ASSERT_EQ(sink->triggers.size(), 1u);
        EXPECT_EQ(sink->triggers[0].passId, before + 1);
    }
    ASSERT_EQ(secondSink->triggers.size(), 1u);
    EXPECT_EQ(secondSink->triggers[0].passId, before + 2);

    // The last host to answer wins.
    SetHostInfo("Other", "Else", 2);
    EXPECT_EQ(s.info->R2L_GetString(0, 1), "Other");
    // Every call fires again, even though a host was known already.
    EXPECT_EQ(s.sinks[2]->triggers.size(), 2u);
}

TEST(InstVstHostInfo, RegistrationFollowsAttachAndDetach)
{
    HostInfoSchematic s;
    EXPECT_EQ(CountHostInfoComponent(s.info), 1u);
    s.info->Detach();
    EXPECT_EQ(CountHostInfoComponent(s.info), 0u);
    // Detaching the links tells the far side; what counts is what follows.
    s.sinks[0]->triggers.clear();
    SetHostInfo("Product", "Vendor", 1);
    EXPECT_TRUE(s.sinks[0]->triggers.empty());
    // Attach looks for the component before adding it, so the second call leaves one entry.
    s.info->Attach();
    s.info->Attach();
    EXPECT_EQ(CountHostInfoComponent(s.info), 1u);
    // The module's attach notice adds without looking.
    s.info->OnAttach();
    EXPECT_EQ(CountHostInfoComponent(s.info), 2u);
    // Removes every entry of the component, not just one; the count falls from 2 to 0.
    s.info->OnDetach();
    EXPECT_EQ(CountHostInfoComponent(s.info), 0u);

    // The constructor has already registered it, so OnAttach brings the count to 2. The destructor
    // must remove both entries, or the next SetHostInfo would reach a destroyed component.
    auto* loose = new CInstVstHostInfo(s.schematic.root, {0, 0});
    loose->OnAttach();
    EXPECT_EQ(CountHostInfoComponent(loose), 2u);
    delete loose;
    EXPECT_EQ(CountHostInfoComponent(loose), 0u);
}

} // namespace
