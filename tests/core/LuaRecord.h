// Scripts under test: Record(...) keeps each call's arguments as one text, and a fixture
// runs a script through the real script host.
#pragma once
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/YScript.h"
#include "support/TestSupport.h"

namespace luatest {

// What Record was called with, a text a call.
inline std::vector<std::string> g_seen;

// Record(...): the arguments as texts (booleans as true or false), joined by ",".
inline int Record(lua_State* L) {
    std::string text;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (i > 1) text += ",";
        const char* s = lua_tostring(L, i);
        if (lua_isboolean(L, i)) s = lua_toboolean(L, i) ? "true" : "false";
        text += s ? s : luaL_typename(L, i);
    }
    g_seen.push_back(text);
    return 0;
}

inline void RegisterRecord(lua_State* L) { lua_register(L, "Record", Record); }

// Runs scripts in a scratch working directory, with Record registered.
class RecordingScriptTest : public testing::Test {
protected:
    test::TempDir dir;
    RecordingScriptTest() {
        g_seen.clear();
        g_registerExtraScriptFunctions = RegisterRecord;
    }
    ~RecordingScriptTest() override {
        g_registerExtraScriptFunctions = nullptr;
        g_scriptLimits = YScriptLimits{};
    }
    // Runs a main script to its end (or its first Update); true when it finished.
    static bool Run(const std::string& text) {
        test::WriteFile("data/scripts/t.lua", text);
        CYScript* s = new CYScript();
        EXPECT_EQ(s->Load("t.lua"), S_OK);
        s->Start();
        const bool finished = s->Resume(0.0f);
        s->Delete();
        return finished;
    }
    static std::string LogText() { return test::ReadFile("YLog.log"); }
};

}  // namespace luatest
