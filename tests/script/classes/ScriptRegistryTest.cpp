/*
 * Checks the script class Registry: making and opening keys, writing typed values and reading them
 * back with or without a default. The global $r outlives a single EvaluateScript call, so the
 * later statements of a test work on the key that its first one opened.
 */
#include "engine/ScopedUserFolders.h"
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class ScriptRegistry : public testing::Test
{
protected:
    ScopedUserFolders m_folders;
};

TEST_F(ScriptRegistry, ValuesRoundTripUnderTheKey)
{
    // The second argument true makes the key if it is missing; without it, new answers nil for a
    // missing key.
    EXPECT_EQ(EvaluateScript("$r = Registry.new('Software\\\\Tests', true); $r.class"), "Registry");
    EXPECT_EQ(
        EvaluateScript("[$r.writeBool('b', true), $r.writeInt('i', -5), "
                       "$r.writeFloat('f', 2.5), $r.writeString('s', \"caf\\u00e9\")].inspect"),
        "[true, true, true, true]");
    // The accented letter goes in as a Ruby escape and stands in the result text as the single
    // byte E9.
    EXPECT_EQ(EvaluateScript("[$r.readBool('b'), $r.readInt('i'), $r.readFloat('f'), "
                             "$r.readString('s')].inspect"),
              "[true, -5, 2.5, \"caf\xE9\"]");
}

TEST_F(ScriptRegistry, EdgeCasesFollowTheTable)
{
    // Reads do not convert between types: readInt on the stored float 1.5 gives its default 7. For
    // booleans only true itself counts, so 1 is written as false and a default of 1 reads as
    // false. A string of 254 characters is stored, while one of 300 is refused and leaves no
    // value. An empty value name gives false or nil. A setKey that fails keeps the former key, so
    // v still reads 1.
    const ScriptCase cases[] = {
        {"$r = Registry.new('Software\\\\Edge', true); $r.writeFloat('f', 1.5); $r.readInt('f', 7)",
         "7"},
        {"$r.readInt('missing')", "0"},
        {"$r.readFloat('missing', 3)", "3.0"},
        {"($r.readBool('missing', 1)).inspect", "false"},
        {"($r.readBool('missing', true)).inspect", "true"},
        {"$r.readString('missing', 'x')", "x"},
        {"$r.writeInt('i', 4); $r.readString('i', 'not text')", "not text"},
        {"($r.writeString('long', 'a' * 300)).inspect", "false"},
        {"$r.readString('long', 'none')", "none"},
        {"($r.writeString('max', 'a' * 254)).inspect", "true"},
        {"[$r.writeBool('', true), $r.readInt('')].inspect", "[false, nil]"},
        {"($r.writeBool('flag', 1); $r.readBool('flag', true)).inspect", "false"},
        {"Registry.new('Software\\\\Missing').inspect", "nil"},
        {"r = Registry.new; [r.setKey('HKEY_USERS'), r.setKey('')].inspect", "[true, false]"},
        {"(r = Registry.new; r.setKey('hkey_current_user\\\\Software\\\\Lower', true)).inspect",
         "true"},
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\Lower').readInt('x', 9)", "9"},
        {"r = Registry.new('Software\\\\Keep', true); r.writeInt('v', 1); "
         "r.setKey('Software\\\\Nowhere'); "
         "r.readInt('v')",
         "1"},
    };
    ExpectScriptResults(cases);
}

TEST_F(ScriptRegistry, LocalMachineKeyIsMadeWhereTheStoreAllowsIt)
{
    std::string made = EvaluateScript(
        "r = Registry.new('HKEY_LOCAL_MACHINE\\\\Software\\\\Tests', true); r.nil? ? 'nil' : "
        "r.writeInt('v', 3).to_s + r.readInt('v').to_s");
    // "true3" is the answer of writeInt followed by the number read back; "nil" means that the key
    // could not be made, which is accepted too.
    EXPECT_TRUE(made == "true3" || made == "nil") << made;
}

} // namespace
