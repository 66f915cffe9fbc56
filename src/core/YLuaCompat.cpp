#include "core/YLuaCompat.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include <lua.hpp>

long long g_patternStepLimit = kDefaultPatternSteps;

namespace {

// ---- source conversion ----

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Scans the scripts' long bracket "[[" that opens at `open`: its levels nest, and the first
// "]]" at level 0 closes it. Sets `close` to the index of that "]]" (or size when the text
// ends first) and tells whether a "[[" nested inside.
bool ScanOldLongBracket(const char* s, size_t size, size_t open, size_t& close) {
    bool nested = false;
    int depth = 0;
    size_t q = open + 2;
    while (q < size) {
        const char c = s[q++];
        if (c == '[' && q < size && s[q] == '[') {
            ++depth;
            nested = true;
            ++q;
        } else if (c == ']' && q < size && s[q] == ']') {
            if (depth == 0) {
                close = q - 1;
                return nested;
            }
            --depth;
            ++q;
        }
    }
    close = size;
    return nested;
}

// The level of the library's long bracket "[==[" at `open` (0 for "[["), or -1 when the
// text there opens none.
int LongBracketLevel(const char* s, size_t size, size_t open) {
    if (open >= size || s[open] != '[') return -1;
    size_t q = open + 1;
    while (q < size && s[q] == '=') ++q;
    return q < size && s[q] == '[' ? static_cast<int>(q - open - 1) : -1;
}

// The fewest "=" that make a closing bracket the text does not hold (nor make with its
// last characters).
std::string SafeLevel(const std::string& text) {
    std::string level = "=";
    for (;;) {
        const std::string closer = "]" + level + "]";
        if ((text + closer).find(closer) == text.size()) return level;
        level += '=';
    }
}

// Skips a quoted string from its opening quote; stops after the closing quote, at an
// unescaped line break or at the end.
size_t SkipQuoted(const char* s, size_t size, size_t i) {
    const char quote = s[i++];
    // An escape takes the next byte with it, unless the text ends first.
    while (i < size && s[i] != quote && !IsLineBreak(s[i])) i += s[i] == '\\' && i + 1 < size ? 2 : 1;
    return i < size && s[i] == quote ? i + 1 : i;
}

size_t SkipLine(const char* s, size_t size, size_t i) {
    while (i < size && !IsLineBreak(s[i])) ++i;
    return i;
}

// Copies the older long bracket at i (a long string, or a long comment whose "--" is
// already copied) into out; one that nests gets level delimiters. Returns the index
// after it.
size_t CopyOldLongBracket(const char* s, size_t size, size_t i, std::string& out) {
    size_t close = 0;
    if (!ScanOldLongBracket(s, size, i, close)) {
        const size_t end = close < size ? close + 2 : size;
        out.append(s + i, end - i);
        return end;
    }
    const std::string text(s + i + 2, close - i - 2);
    const std::string level = SafeLevel(text);
    out += "[" + level + "[" + text;
    if (close < size) out += "]" + level + "]";
    return close < size ? close + 2 : size;
}

// Copies the library's long bracket of the given level at i whole.
size_t CopyLevelBracket(const char* s, size_t size, size_t i, int level, std::string& out) {
    const std::string closer = "]" + std::string(static_cast<size_t>(level), '=') + "]";
    const size_t from = i + static_cast<size_t>(level) + 2;
    const size_t found = std::string(s + from, size - from).find(closer);
    const size_t end = found == std::string::npos ? size : from + found + closer.size();
    out.append(s + i, end - i);
    return end;
}

// ---- pattern matching ----
//
// The library's matcher with two bounds: the recursion depth and the steps of one call.
// It follows the matcher of Lua 5.1's string library (lstrlib.c, Copyright (C) 1994-2008
// Lua.org, PUC-Rio, under the MIT licence), so that patterns mean what they mean there.

constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;

struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    int level;
    int depth;
    long long steps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

void InitMatch(MatchState& ms, lua_State* L, const char* s, size_t ls, const char* p) {
    ms.L = L;
    ms.srcInit = s;
    ms.srcEnd = s + ls;
    // The pattern ends at its first zero byte, as the language has it.
    ms.patEnd = p + std::strlen(p);
    ms.level = 0;
    ms.depth = kMaxPatternDepth;
    ms.steps = 0;
}

void CountSteps(MatchState* ms, long long n) {
    ms->steps += n;
    if (ms->steps > g_patternStepLimit) luaL_error(ms->L, "pattern too complex (matching takes too long)");
}

int CheckCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p++) {
    case kEsc:
        if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        do {
            if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEsc && p < ms->patEnd) p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool MatchClass(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

// p at the '[' of a set, ec at its closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (MatchClass(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool SingleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    if (s >= ms->srcEnd) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case kEsc: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* DoMatch(MatchState* ms, const char* s, const char* p);

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (p + 1 >= ms->patEnd) luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p) return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    const char* start = s;
    int cont = 1;
    while (++s < ms->srcEnd) {
        if (*s == e) {
            if (--cont == 0) break;
        } else if (*s == b) {
            cont++;
        }
    }
    CountSteps(ms, s - start);
    return s < ms->srcEnd ? s + 1 : nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (SingleMatch(ms, s + i, p, ep)) i++;
    CountSteps(ms, i);
    while (i >= 0) {
        if (const char* res = DoMatch(ms, s + i, ep + 1)) return res;
        i--;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = DoMatch(ms, s, ep + 1)) return res;
        if (!SingleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = DoMatch(ms, s, p);
    if (!res) ms->level--;
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = DoMatch(ms, s, p);
    if (!res) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// The frontier %f[set] at p (just after "%f").
const char* MatchFrontier(MatchState* ms, const char* s, const char* p) {
    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
    const char* ep = ClassEnd(ms, p);
    const int previous = (s == ms->srcInit) ? 0 : static_cast<unsigned char>(*(s - 1));
    const int current = s < ms->srcEnd ? static_cast<unsigned char>(*s) : 0;
    if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1)) return nullptr;
    return DoMatch(ms, s, ep);
}

// One item with an optional suffix (?, *, +, -).
const char* MatchItem(MatchState* ms, const char* s, const char* p, bool& again, const char*& nextS,
                      const char*& nextP) {
    const char* ep = ClassEnd(ms, p);
    const bool m = SingleMatch(ms, s, p, ep);
    switch (*ep) {
    case '?':
        if (m) {
            if (const char* res = DoMatch(ms, s + 1, ep + 1)) return res;
        }
        nextP = ep + 1;
        again = true;
        return nullptr;
    case '*': return MaxExpand(ms, s, p, ep);
    case '+': return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
    case '-': return MinExpand(ms, s, p, ep);
    default:
        if (!m) return nullptr;
        nextS = s + 1;
        nextP = ep;
        again = true;
        return nullptr;
    }
}

const char* DoMatch(MatchState* ms, const char* s, const char* p) {
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    const char* res = nullptr;
    for (;;) {
        CountSteps(ms, 1);
        if (p == ms->patEnd) {
            res = s;
            break;
        }
        if (*p == '(') {
            res = *(p + 1) == ')' ? StartCapture(ms, s, p + 2, kCapPosition) : StartCapture(ms, s, p + 1, kCapUnfinished);
            break;
        }
        if (*p == ')') {
            res = EndCapture(ms, s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == ms->patEnd) {
            res = (s == ms->srcEnd) ? s : nullptr;
            break;
        }
        if (*p == kEsc && *(p + 1) == 'b') {
            s = MatchBalance(ms, s, p + 2);
            if (!s) break;
            p += 4;
            continue;
        }
        if (*p == kEsc && *(p + 1) == 'f') {
            res = MatchFrontier(ms, s, p + 2);
            break;
        }
        if (*p == kEsc && std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
            s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
            if (!s) break;
            p += 2;
            continue;
        }
        bool again = false;
        const char* nextS = s;
        const char* nextP = p;
        res = MatchItem(ms, s, p, again, nextS, nextP);
        if (!again) break;
        s = nextS;
        p = nextP;
    }
    ms->depth++;
    return res;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));  // the whole match
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
    const int n = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; i++) PushOneCapture(ms, i, s, e);
    return n;
}

const char* FindPlain(const char* s, size_t ls, const char* p, size_t lp) {
    if (lp == 0) return s;
    if (lp > ls) return nullptr;
    const char* last = s + (ls - lp);
    for (const char* q = s; q <= last; ++q) {
        q = static_cast<const char*>(std::memchr(q, *p, static_cast<size_t>(last - q) + 1));
        if (!q) return nullptr;
        if (std::memcmp(q + 1, p + 1, lp - 1) == 0) return q;
    }
    return nullptr;
}

// A position argument counted from the end when negative.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len) {
    if (pos < 0) pos += static_cast<ptrdiff_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

int FindAux(lua_State* L, bool find) {
    size_t ls = 0;
    size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init < 0) init = 0;
    if (static_cast<size_t>(init) > ls) init = static_cast<ptrdiff_t>(ls);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        if (const char* found = FindPlain(s + init, ls - static_cast<size_t>(init), p, lp)) {
            lua_pushinteger(L, found - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(found - s + static_cast<ptrdiff_t>(lp)));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    const bool anchor = *p == '^';
    if (anchor) p++;
    InitMatch(ms, L, s, ls, p);
    const char* s1 = s + init;
    do {
        ms.level = 0;
        if (const char* res = DoMatch(&ms, s1, p)) {
            if (!find) return PushCaptures(&ms, s1, res);
            lua_pushinteger(L, s1 - s + 1);
            lua_pushinteger(L, res - s);
            return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
    } while (s1++ < ms.srcEnd && !anchor);
    lua_pushnil(L);
    return 1;
}

int StrFind(lua_State* L) { return FindAux(L, true); }
int StrMatch(lua_State* L) { return FindAux(L, false); }

int GmatchStep(lua_State* L) {
    size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    InitMatch(ms, L, s, ls, p);
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd; src++) {
        ms.level = 0;
        if (const char* e = DoMatch(&ms, src, p)) {
            lua_Integer next = e - s;
            if (e == src) next++;  // an empty match moves on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int StrGmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// A replacement text: "%d" puts capture d (0 the whole match), "%" before anything else
// puts that character.
void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEsc) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;
        if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// The replacement of one match. A function's result that is not a text or a number
// deletes the match, as the older library did; a table's nil or false keeps it.
void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        if (lua_isstring(L, -1))
            luaL_addvalue(b);
        else
            lua_pop(L, 1);
        return;
    }
    default:  // a table
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        if (!lua_toboolean(L, -1)) {
            lua_pop(L, 1);
            lua_pushlstring(L, s, static_cast<size_t>(e - s));
        } else if (!lua_isstring(L, -1)) {
            luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
        }
        luaL_addvalue(b);
    }
}

int StrGsub(lua_State* L) {
    size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    const int maxN = static_cast<int>(luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1));
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor) p++;
    MatchState ms;
    InitMatch(ms, L, src, srcl, p);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int n = 0;
    while (n < maxN) {
        ms.level = 0;
        const char* e = DoMatch(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

// string.rep (s, n): n copies (its integer part); a result longer than kMaxRepResult, or
// than the state may hold, is an error rather than a silent wrap or a machine-wide
// allocation.
int StrRep(lua_State* L) {
    size_t l = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    const lua_Number count = std::floor(luaL_checknumber(L, 2));
    if (!(count >= 1) || l == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (!(count <= static_cast<lua_Number>(kMaxRepResult / l))) return luaL_error(L, "resulting string too large");
    const size_t total = l * static_cast<size_t>(count);
    char* out = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(out, s, l);
    for (size_t done = l; done < total;) {
        const size_t n = done < total - done ? done : total - done;
        std::memcpy(out + done, out, n);
        done += n;
    }
    lua_pushlstring(L, out, total);
    return 1;
}

// ---- loaders ----

// loadstring (s [, chunkname]).
int LoadString(lua_State* L) {
    size_t l = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    const char* name = luaL_optstring(L, 2, s);
    if (LoadOldLuaBuffer(L, s, l, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Calls the reader (index 1) once, protected; pushes its piece, or nil at the end.
// False with the error on top when it fails.
bool ReadPiece(lua_State* L) {
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 0, 1, 0) != 0) return false;
    if (lua_isnil(L, -1) || lua_isstring(L, -1)) return true;
    lua_pop(L, 1);
    lua_pushliteral(L, "reader function must return a string");
    return false;
}

// load (reader [, chunkname]): the pieces are gathered, then loaded as one text.
int Load(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        if (!ReadPiece(L)) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        if (lua_isnil(L, -1) || lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t l = 0;
    const char* text = lua_tolstring(L, -1, &l);
    if (LoadOldLuaBuffer(L, text, l, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

}  // namespace

std::string ConvertOldLuaSource(const char* s, size_t size) {
    std::string out;
    out.reserve(size + 16);
    size_t i = 0;
    while (i < size) {
        const char c = s[i];
        size_t next = i + 1;
        if (c == '-' && i + 1 < size && s[i + 1] == '-') {
            const size_t b = i + 2;
            out.append("--");
            if (LongBracketLevel(s, size, b) == 0) {
                i = CopyOldLongBracket(s, size, b, out);
                continue;
            }
            // "--[=[" is a line comment to the scripts' language; a space keeps it one.
            if (LongBracketLevel(s, size, b) > 0) out += ' ';
            next = SkipLine(s, size, b);
            out.append(s + b, next - b);
            i = next;
            continue;
        }
        if (c == '"' || c == '\'') {
            next = SkipQuoted(s, size, i);
        } else if (c == '[') {
            const int level = LongBracketLevel(s, size, i);
            if (level == 0) {
                i = CopyOldLongBracket(s, size, i, out);
                continue;
            }
            if (level > 0) {
                i = CopyLevelBracket(s, size, i, level, out);
                continue;
            }
        }
        out.append(s + i, next - i);
        i = next;
    }
    return out;
}

int LoadOldLuaBuffer(lua_State* L, const char* data, size_t size, const char* chunkName) {
    const std::string source = ConvertOldLuaSource(data, size);
    return luaL_loadbuffer(L, source.data(), source.size(), chunkName);
}

void OpenOldLuaCompat(lua_State* L) {
    lua_pushliteral(L, "Lua 5.0");
    lua_setglobal(L, "_VERSION");
    lua_pushcfunction(L, LoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, Load);
    lua_setglobal(L, "load");
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        static const luaL_Reg kStringFunctions[] = {
            {"find", StrFind}, {"match", StrMatch}, {"gmatch", StrGmatch}, {"gfind", StrGmatch},
            {"gsub", StrGsub}, {"rep", StrRep},
        };
        for (const luaL_Reg& f : kStringFunctions) {
            lua_pushcfunction(L, f.func);
            lua_setfield(L, -2, f.name);
        }
    }
    lua_pop(L, 1);
}
