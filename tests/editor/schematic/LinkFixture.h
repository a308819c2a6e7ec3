#pragma once
// Boxes joined by links in the root module that the engine shows, at the root's zoom of 8, for
// the link geometry, link rule, automatic link and left-press tests. Keys pressed through
// the fixture are let go when it ends, and the link preferences are restored.

#include "HandleFixture.h"

#include "engine/Preferences.h"
#include "graph/Link.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class LinkTest : public ::testing::Test
{
protected:
    LinkTest() : m_saved(GetPreferences())
    {
        s.synth.m_currentModule = s.root;
        GetPreferences().m_linkCurvature = 0.5f;
    }
    ~LinkTest() override
    {
        for (uint32_t key : {platform::kVkShift, platform::kVkControl, platform::kVkLMenu})
            platform::WindowSystem::Get().InjectKey(key, false);
        SetRunMode(0);
        GetPreferences() = m_saved;
    }

    void Hold(uint32_t key, bool down = true)
    {
        platform::WindowSystem::Get().InjectKey(key, down);
    }

    // A link from output o of one box to input i of another, with bend points in schematic
    // units.
    CLink* Join(CInst* from, int o, CInst* to, int i,
                std::initializer_list<platform::PointF> bends = {})
    {
        CLink* link = s.Link(from, o, to, i);
        if (bends.size() > 0)
        {
            link->m_points = new CLinkPoints;
            for (const platform::PointF& bend : bends)
                link->m_points->Add(int32_t(bend.X), int32_t(bend.Y));
        }
        return link;
    }

    HandleSchematic s;

private:
    CPreferences m_saved;
};
