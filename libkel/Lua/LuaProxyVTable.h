// The property table of one kind of engine object: answers the reads and
// writes that Lua makes through the object's proxy. Implementations are
// static singletons with no state; the object is passed to every call.
//
// A read pushes the property's value and answers how many values it pushed;
// 0 means that the key is not one of this table's properties, and the proxy
// then asks the next table, and finally the object's Lua class. The key text
// is null when the Lua key is not a string.
//
// Fast access: the reads and writes of the few keys below (FastKey) that
// games make every frame are answered straight from the Lua core's table
// access, without a call of the proxy's accessors (LuaProxy's fast
// accessors). Such an access carries a plain value, a number or a boolean;
// it pushes nothing, raises nothing, warns nothing and runs no Lua. A table
// that cannot take an access so declines it (answers false), and the
// ordinary read or write then takes it: answering an access fast must give
// exactly what ValueForKey or SetValueForKey give for it.
#ifndef KEL_LUA_PROXY_VTABLE_H
#define KEL_LUA_PROXY_VTABLE_H

#include <cstddef>

struct lua_State;

namespace Kel {

class MLuaProxyable;
class String;

class LuaProxyVTable
{
public:
    // dumping is true when called from DumpObjectProperties.
    virtual int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const = 0;
    // Sets key from the Lua value at valueIndex; true when the key was
    // accepted. The default refuses every key.
    virtual bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const;
    // The table this one extends; the default is the table itself.
    virtual const LuaProxyVTable& Parent() const;

    // The keys of fast access; every other text is kFastOther.
    enum FastKey
    {
        kFastUnknown = 0, // not yet named (the Lua core's mark of a new text)
        kFastX,
        kFastY,
        kFastRotation,
        kFastXScale,
        kFastYScale,
        kFastWidth,
        kFastHeight,
        kFastAlpha,
        kFastIsVisible,
        kFastIsHitTestable,
        kFastAnchorX,
        kFastAnchorY,
        // methods
        kFastTranslate,
        kFastScale,
        kFastRotate,
        kFastGetParent,
        kFastRemoveSelf,
        kFastLocalToContent,
        kFastContentToLocal,
        kFastToFront,
        kFastToBack,

        kFastKeyEnd,
        kFastOther = 255
    };
    // A read answers a number, a boolean or a method: the C function whose
    // cached closure (Lua::PushCachedFunction) is the value. A write
    // carries a number or a boolean.
    struct FastValue
    {
        bool isNumber;
        bool boolean;
        double number;
        int (*method)(lua_State*);
    };
    static int FastKeyForName(const char* name, size_t length);

    // The table whose FastValueForKey and FastSetValueForKey answer for this
    // one (a table that extends another without taking any fast key answers
    // its parent's); null, the default, for a table without fast access.
    virtual const LuaProxyVTable* FastTable() const;
    // A read of key into out; false declines. The default declines all.
    virtual bool FastValueForKey(const MLuaProxyable& object, int key, FastValue& out) const;
    // A write of value to key, made by the running function of L; false
    // declines. The default declines all.
    virtual bool FastSetValueForKey(lua_State* L, MLuaProxyable& object, int key, const FastValue& value) const;

    // Appends one "key": value pair per readable key to out, pairs joined by
    // ", ". Keys holding '#' and keys whose read pushes nothing are left
    // out. Answers 1. The per-type tables answer their "_properties" key
    // with it.
    static int DumpObjectProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                                    const char* const keys[], int count, String& out);

protected:
    ~LuaProxyVTable() = default;
};

} // namespace Kel

#endif
