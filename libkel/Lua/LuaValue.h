// A typed value copied out of Lua, for engine objects that read a large
// option table at their leisure (emitter parameters, effect definitions):
// see Kel::LuaMap. The kind tags are fixed.
#ifndef KEL_LUA_VALUE_H
#define KEL_LUA_VALUE_H

namespace Kel {

class LuaValue
{
public:
    enum Type
    {
        kNumber = 0,
        kString = 1,
        kMap = 2,
        kArray = 3,
        kPointer = 4,
        kLightUserdata = 5,
        kBoolean = 6,
    };

    virtual ~LuaValue();

    Type GetType() const { return fType; }
    // The address of the held value; for a light userdata, the pointer
    // itself.
    virtual const void* Get() const = 0;
    // A deep copy owned by the caller.
    virtual LuaValue* Clone() const = 0;

protected:
    explicit LuaValue(Type type) : fType(type) {}

private:
    Type fType;
};

} // namespace Kel

#endif
