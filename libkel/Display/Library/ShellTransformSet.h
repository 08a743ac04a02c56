// Kel::ShellTransformSet: the text rewrites of graphics.defineShellTransform.
//
// A set holds one entry per shader string named in the game's definition
// ("header", "vertexSource", "fragmentSource", ...), each with insert rules
// (put a text right after the first occurrence of another) and replace
// rules (replace every occurrence), applied in ascending priority. The set
// lives in a Lua userdata ("graphics.ShellTransforms") that the shader
// factory's external information keeps alive, and the shader factory calls
// Begin and End around each compiled stage through the plugin record made
// by FillRecord.
//
// A replace rule whose value brings its find text back would never end; a
// rule stops after 100 replacements, or after 10 in a row at one position,
// and then puts in "\n#error Too many loops\n", so the shader fails to
// compile with that line instead of the runtime hanging.
#ifndef KEL_DISPLAY_SHELL_TRANSFORM_SET_H
#define KEL_DISPLAY_SHELL_TRANSFORM_SET_H

#include "ZolvinShellTransform.h"

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace Kel {

class ShellTransformSet
{
public:
    static const char kMetatableName[]; // "graphics.ShellTransforms"
    static const char kLoopErrorText[];  // "\n#error Too many loops\n"
    enum
    {
        kMaxReplacements = 100,
        kMaxSamePosition = 10,
    };

    struct Rule
    {
        std::string find;
        std::string value;
        int32_t priority;
    };

    struct Entry
    {
        std::string part;
        std::vector<Rule> inserts;
        std::vector<Rule> replaces;
    };

    // Pushes a new empty set userdata with its metatable.
    static ShellTransformSet* PushNew(lua_State* L);
    // The set of the userdata at index, or null.
    static ShellTransformSet* ToSet(lua_State* L, int index);

public:
    // Appends the entries of the definition table at index (every string
    // key but "name" whose value is a table); bad rules are skipped.
    void ReadDefinition(lua_State* L, int index);

    // The record the shader factory keeps (the set is its user data).
    void FillRecord(ZolvinShellTransform& record) const;

    // The text of the named shader string after every matching entry.
    std::string Rewrite(const char* part, const char* source) const;

    const std::vector<Entry>& GetEntries() const { return fEntries; }

    static void InsertAfter(std::string& text, const Rule& rule);
    static void ReplaceAll(std::string& text, const Rule& rule);

    // The record's callbacks.
    static const char** Begin(ZolvinShellTransformParams* params, void* workSpace,
                              ZolvinShellTransformCleanup* cleanupSlot);
    static void End(void* workSpace, ZolvinShellTransformCleanup* cleanupSlot);

private:
    static int Finalizer(lua_State* L);
    static void ReadRules(lua_State* L, int index, std::vector<Rule>& rules);

    std::vector<Entry> fEntries;
};

} // namespace Kel

#endif
