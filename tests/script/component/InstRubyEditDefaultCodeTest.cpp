// New script components start with the default code in the editing environment: applied with
// init when it defines methods, then ready; never over code that came from a load, and never in
// the run times.

#include "ScriptComponentFixture.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"

#include <filesystem>
#include <fstream>

namespace
{

constexpr const char* kDefaultCode = "def init\n @initRan = true\nend\n"
                                     "def ready\n @readyRan = true\nend\n";

class InstRubyEditDefaultCode : public ScriptComponentTest
{
protected:
    CInstRubyEdit* AddNewScript()
    {
        auto* script =
            dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, root, {0, 0}));
        EXPECT_NE(script, nullptr);
        root->m_content->AddComponent(script);
        return script;
    }
};

} // namespace

// The default code is read once per process: the test runs in a process of its own.
TEST_F(InstRubyEditDefaultCode, ANewComponentTakesTheDefaultCodeWithInitThenReady)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The interpreter reads the environment as it starts; the user folders change it.
            EvaluateScript("nil");
            ScopedUserFolders folders;
            std::filesystem::create_directories(GetUserDataFolder() + "/Snippets");
            std::ofstream(GetUserDataFolder() + "/Snippets/{default}.txt") << kDefaultCode;
            SetRunMode(0);
            CInstRubyEdit* script = AddNewScript();
            script->UpdateOutputs();
            const bool took = script->GetCode() == kDefaultCode &&
                              Inspect(script, "[@initRan, @readyRan]") == "[true, true]";
            // Once only: code the user wrote since stays.
            script->SetCode("# mine");
            script->UpdateOutputs();
            _exit(took && script->GetCode() == "# mine" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InstRubyEditDefaultCode, LoadedCodeAndTheRunTimesKeepTheirCode)
{
    SetRunMode(0);
    CInstRubyEdit* loaded = AddNewScript();
    loaded->SetCode("# loaded");
    loaded->UpdateOutputs();
    EXPECT_EQ(loaded->GetCode(), "# loaded");

    SetRunMode(2);
    CInstRubyEdit* plugin = AddNewScript();
    plugin->UpdateOutputs();
    EXPECT_EQ(plugin->GetCode(), "");
}
