/*
 * Compiles the game's shell-transform definition into per-shader-string rewrite rules and applies
 * them while the shader factory compiles. ReadDefinition reads each part's insert and replace
 * rules into fEntries, sorted by priority. FillRecord hands Begin and End to the factory, with the
 * set as user data. Begin rewrites every source whose name matches an entry and stores the
 * resulting Output in the work space. End must follow to free that Output. The set lives in
 * placement-new userdata whose __gc runs the destructor.
 */
#include "Display/Library/ShellTransformSet.h"

#include "Lua/Lua.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

const char ShellTransformSet::kMetatableName[] = "graphics.ShellTransforms";
const char ShellTransformSet::kLoopErrorText[] = "\n#error Too many loops\n";

namespace {

// What Begin hands to the compiler, kept until End: the rewritten texts
// and the list of string pointers (rewritten or the caller's own).
struct Output
{
    std::vector<std::string> texts;
    std::vector<const char*> list;
};

bool ByPriority(const ShellTransformSet::Rule& a, const ShellTransformSet::Rule& b)
{
    return a.priority < b.priority;
}

} // namespace

ShellTransformSet* ShellTransformSet::PushNew(lua_State* L)
{
    // Lua owns the memory, so the object is built in place and only destroyed, never deleted, by
    // Finalizer.
    void* block = lua_newuserdata(L, sizeof(ShellTransformSet));
    ShellTransformSet* set = new (block) ShellTransformSet();
    // The metatable is created on the first call only, so __gc is set once and reused by every
    // later set.
    if (luaL_newmetatable(L, kMetatableName))
    {
        lua_pushcfunction(L, Finalizer);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    return set;
}

ShellTransformSet* ShellTransformSet::ToSet(lua_State* L, int index)
{
    return static_cast<ShellTransformSet*>(Lua::TestUserdata(L, index, kMetatableName));
}

int ShellTransformSet::Finalizer(lua_State* L)
{
    if (ShellTransformSet* set = ToSet(L, 1))
    {
        // Only the destructor runs here, freeing fEntries; Lua frees the block itself afterwards.
        set->~ShellTransformSet();
    }
    return 0;
}

void ShellTransformSet::ReadRules(lua_State* L, int index, std::vector<Rule>& rules)
{
    index = Lua::Normalize(L, index);
    lua_pushnil(L);
    // A rule value may be a table with "priority" and "value", or a plain string or number with
    // priority 0; anything else, or a non-string key, is dropped.
    while (lua_next(L, index))
    {
        int32_t priority = 0;
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "priority");
            if (lua_type(L, -1) == LUA_TNUMBER)
            {
                priority = (int32_t)lua_tointeger(L, -1);
            }
            lua_pop(L, 1);
            lua_getfield(L, -1, "value");
        }
        else
        {
            lua_pushvalue(L, -1);
        }
        // Only the copy on top is converted: the key must stay as it is for
        // lua_next.
        const int valueType = lua_type(L, -1);
        if (lua_type(L, -3) == LUA_TSTRING && (valueType == LUA_TSTRING || valueType == LUA_TNUMBER))
        {
            size_t findLength = 0;
            size_t valueLength = 0;
            const char* find = lua_tolstring(L, -3, &findLength);
            const char* value = lua_tolstring(L, -1, &valueLength);
            rules.push_back(Rule{std::string(find, findLength), std::string(value, valueLength), priority});
        }
        lua_pop(L, 2);
    }
    // Rules are appended to whatever the vector already holds and then sorted as a whole. Stable
    // sorting keeps equal priorities in table traversal order, which Lua does not fix.
    std::stable_sort(rules.begin(), rules.end(), ByPriority);
}

void ShellTransformSet::ReadDefinition(lua_State* L, int index)
{
    index = Lua::Normalize(L, index);
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        // The "name" key is skipped. A string key is already a string, so lua_tostring does not
        // convert it and lua_next keeps working.
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && 0 != strcmp("name", lua_tostring(L, -2)))
        {
            Entry entry;
            entry.part = lua_tostring(L, -2);
            lua_getfield(L, -1, "findAndInsertAfter");
            if (lua_istable(L, -1))
            {
                ReadRules(L, -1, entry.inserts);
            }
            lua_pop(L, 1);
            lua_getfield(L, -1, "findAndReplace");
            if (lua_istable(L, -1))
            {
                ReadRules(L, -1, entry.replaces);
            }
            lua_pop(L, 1);
            fEntries.push_back(std::move(entry));
        }
        lua_pop(L, 1);
    }
}

void ShellTransformSet::FillRecord(ZolvinShellTransform& record) const
{
    memset(&record, 0, sizeof(record));
    record.size = sizeof(ZolvinShellTransform);
    // Worked sizes: zero or one entry gives 24 bytes, three entries give 8*3+16 = 40.
    record.workSpaceSize = fEntries.size() <= 1 ? 24 : (uint32_t)(8 * fEntries.size() + 16);
    record.begin = Begin;
    record.end = End;
    record.cleanup = nullptr;
    record.userData = const_cast<ShellTransformSet*>(this);
}

void ShellTransformSet::InsertAfter(std::string& text, const Rule& rule)
{
    // Only the first occurrence is used; with no match the text is unchanged.
    const size_t at = text.find(rule.find);
    if (at != std::string::npos)
    {
        text.insert(at + rule.find.size(), rule.value);
    }
}

void ShellTransformSet::ReplaceAll(std::string& text, const Rule& rule)
{
    int replacements = 0;
    int samePosition = 0;
    size_t last = std::string::npos;
    // Each search restarts at the start of the text, so a value containing its own find text
    // matches again. With find "a" and value "aa", the match stays at 0: nine real replacements
    // happen, then the tenth puts in kLoopErrorText.
    for (size_t at = text.find(rule.find); at != std::string::npos; at = text.find(rule.find))
    {
        ++replacements;
        samePosition = (at == last) ? samePosition + 1 : 1;
        last = at;
        if (replacements >= kMaxReplacements || samePosition >= kMaxSamePosition)
        {
            text.replace(at, rule.find.size(), kLoopErrorText);
            break;
        }
        text.replace(at, rule.find.size(), rule.value);
    }
}

std::string ShellTransformSet::Rewrite(const char* part, const char* source) const
{
    // A null part matches no entry, so the source comes back unchanged.
    std::string text = source ? source : "";
    for (const Entry& entry : fEntries)
    {
        if (!part || entry.part != part)
        {
            continue;
        }
        // Entries for the same part chain: each entry works on the previous one's result, applying
        // its inserts before its replaces.
        std::string copy = text;
        for (const Rule& rule : entry.inserts)
        {
            InsertAfter(copy, rule);
        }
        for (const Rule& rule : entry.replaces)
        {
            ReplaceAll(copy, rule);
        }
        text.swap(copy);
    }
    return text;
}

const char** ShellTransformSet::Begin(ZolvinShellTransformParams* params, void* workSpace,
                                      ZolvinShellTransformCleanup*)
{
    const ShellTransformSet* set = params ? static_cast<const ShellTransformSet*>(params->userData) : nullptr;
    if (!set || !workSpace || !params->sources || !params->names)
    {
        return nullptr; // the engine compiles its own strings
    }
    // Freed by End through the pointer stored in the first slot of the work space. That holds even
    // when count is 0 and null is returned.
    Output* output = new Output();
    output->texts.resize(params->count);
    output->list.resize(params->count);
    for (uint32_t i = 0; i < params->count; ++i)
    {
        const char* name = params->names[i];
        const bool matched = name && std::any_of(set->fEntries.begin(), set->fEntries.end(),
                                                 [name](const Entry& e) { return e.part == name; });
        // Unmatched or unnamed strings keep the caller's pointer.
        output->list[i] = params->sources[i];
        if (matched)
        {
            output->texts[i] = set->Rewrite(name, params->sources[i]);
            output->list[i] = output->texts[i].c_str(); // texts never grows again
        }
    }
    *static_cast<Output**>(workSpace) = output;
    return output->list.empty() ? nullptr : output->list.data();
}

void ShellTransformSet::End(void* workSpace, ZolvinShellTransformCleanup*)
{
    if (!workSpace)
    {
        return;
    }
    Output** slot = static_cast<Output**>(workSpace);
    delete *slot;
    *slot = nullptr;
}

} // namespace Kel
