// Fuzzes the scripts' source conversion and the bounded pattern functions over any bytes.
// Even first byte: the rest is a script, converted (its line breaks must stay where they
// were) and compiled, never run. Odd first byte: the rest is split at its first NUL into a
// pattern and a subject, matched through find, match, gmatch and gsub.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/YLuaCompat.h"

namespace {

size_t LineBreaks(const char* s, size_t size) {
    return static_cast<size_t>(std::count_if(s, s + size, [](char c) { return c == '\n' || c == '\r'; }));
}

int OpenAndMatch(lua_State* L) {
    luaL_openlibs(L);
    OpenOldLuaCompat(L);
    const char* script =
        "local p, s = ...\n"
        "string.find(s, p) string.match(s, p) string.gsub(s, p, '%0')\n"
        "string.gsub(s, p, function() return {} end)\n"
        "local n = 0 for _ in string.gmatch(s, p) do n = n + 1 if n > 64 then break end end\n";
    if (luaL_loadstring(L, script) != 0) return 0;
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pcall(L, 2, 0, 0);  // an error ("malformed pattern", "pattern too complex") is fine
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool patterns = (data[0] & 1) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    --size;
    lua_State* L = luaL_newstate();
    if (!L) return 0;
    if (!patterns) {
        const std::string converted = ConvertOldLuaSource(text, size);
        if (LineBreaks(converted.data(), converted.size()) != LineBreaks(text, size)) __builtin_trap();
        LoadOldLuaBuffer(L, text, size, "fuzz");
    } else {
        g_patternStepLimit = 200000;  // keep each input quick
        const char* split = static_cast<const char*>(std::memchr(text, 0, size));
        const size_t patternSize = split ? static_cast<size_t>(split - text) : size;
        lua_pushlstring(L, text, patternSize);
        lua_pushlstring(L, split ? split + 1 : text + size, split ? size - patternSize - 1 : 0);
        lua_pushcfunction(L, OpenAndMatch);
        lua_insert(L, 1);
        lua_pcall(L, 2, 0, 0);
    }
    lua_close(L);
    return 0;
}
