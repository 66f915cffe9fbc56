// Record(...) for scripts under test: each call's arguments as one text.
#pragma once
#include <lua.hpp>

#include <string>
#include <vector>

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

}  // namespace luatest
