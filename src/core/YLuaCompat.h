// The scripts' language over the Lua library in use: source that the older language
// reads is rewritten so that the library reads it with the same meaning, and the string
// functions and chunk loaders take the older shape. Pattern matching is bounded, so a
// script's pattern ends that script with an error instead of taking the C stack.
#pragma once
#include <cstddef>
#include <string>

struct lua_State;

// Deepest recursion of the pattern matcher in one match: one level per pattern item that
// may backtrack. Past it the call fails with "pattern too complex".
constexpr int kMaxPatternDepth = 200;
// Most matcher steps one string function call may take (an exponential pattern otherwise
// runs for hours inside one call): about a second of matching. Tests lower it.
constexpr long long kDefaultPatternSteps = 100000000;
extern long long g_patternStepLimit;
// Longest string that string.rep makes.
constexpr size_t kMaxRepResult = size_t{1} << 30;

// The source with every long string or long comment that nests "[[...]]" given outer
// delimiters "[=[" and "]=]" (with as many "=" as its text needs), and every comment that
// the older language reads as a line comment ("--[=" ...) kept one. Line breaks are never
// added or removed, so line numbers in messages stay right. Other source is unchanged.
std::string ConvertOldLuaSource(const char* data, size_t size);

// luaL_loadbuffer of the source after ConvertOldLuaSource.
int LoadOldLuaBuffer(lua_State* L, const char* data, size_t size, const char* chunkName);

// Replaces loadstring, load and string.find, match, gmatch, gfind, gsub and rep with
// their bounded, older-language forms; _VERSION names the scripts' language. Runs inside a protected call (it allocates).
void OpenOldLuaCompat(lua_State* L);
