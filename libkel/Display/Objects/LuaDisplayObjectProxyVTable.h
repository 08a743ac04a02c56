// The Lua property table of every display object: one process-wide instance
// that answers property reads and writes of their proxy tables, and the
// table that the tables of groups, shapes, lines, text, sprites and emitters
// fall back to for every key they do not answer themselves.
//
// Reads: the 35 keys below (methods come back as cached closures, so reading
// `translate` twice gives the same function), then the geometric keys (x,
// xScale, width ...), then "_properties", "_type", "_defined" and
// "_lastChange". Writes: 16 keys, some of them read-only (the write is
// accepted and vanishes), then the geometric keys; a numeric key is accepted
// and ignored. Every handled write records where the script stood, which
// "_lastChange" reports.
#ifndef KEL_DISPLAY_LUA_DISPLAY_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_DISPLAY_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class DisplayObject;
class MStageHost;
class StageObject;

class LuaDisplayObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaDisplayObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;
    // Every fast key; writes of numbers that SetValueForKey would warn of,
    // of anchors and of methods are declined.
    const LuaProxyVTable* FastTable() const override;
    bool FastValueForKey(const MLuaProxyable& object, int key, FastValue& out) const override;
    bool FastSetValueForKey(lua_State* L, MLuaProxyable& object, int key, const FastValue& value) const override;

    // The display object behind the proxy table at index; null for a table
    // that is no proxy, for a proxy whose object is gone and for a proxy of
    // an object that is no display object. A value that is not a table
    // raises "ERROR: table expected. ...".
    static DisplayObject* GetDisplayObject(lua_State* L, int index);

    // Pushes the object's proxy table, nil when it has none. The stage on
    // screen gets its proxy here on first use; other objects without one
    // (the holding stages of removed objects, objects made by C++) stay out
    // of Lua's reach.
    static void PushObject(lua_State* L, DisplayObject& object);

    // Whether table is this table or extends it.
    static bool IsDisplayObjectTable(const LuaProxyVTable* table);
    // Whether table is kind or extends it (the table of an embossed text
    // extends the text and the shape tables).
    static bool Extends(const LuaProxyVTable* table, const LuaProxyVTable& kind);

    // What the tables ask of an object's scene and display: the host of
    // the object's stage, else (no stage, or a tree of its own) the host
    // of the display of the runtime that runs L; null for a state that no
    // runtime owns. The display library installs how that last one is
    // found, as it installs the userdata adapters.
    typedef MStageHost* (*HostFinder)(lua_State* L);
    static void SetHostFinder(HostFinder finder);
    static MStageHost* HostOf(lua_State* L, const StageObject* stage);

    // The "_properties" answer of a table that extends another: the parent's
    // string is on top of the stack; dumps the table's own keys, pushes
    // format (two %s: own part, parent string) and removes the parent's
    // string, so that one string is left. Answers 1.
    static int WrapProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                              const char* const keys[], int count, const char* format);

protected:
    LuaDisplayObjectProxyVTable() = default;
};

} // namespace Kel

#endif
