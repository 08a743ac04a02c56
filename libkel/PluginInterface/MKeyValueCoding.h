// Kel::MKeyValueCoding: an object whose named properties can be read and
// written as plugin values. The Lua value bridge moves such a property to
// and from Lua (ZolvinLuaObjC::PushLuaValueForKey, SetLuaValueForKey); a
// dictionary value implements it over its string keys, and native views
// can implement it over their own properties.
#ifndef KEL_PLUGINS_MKEYVALUECODING_H
#define KEL_PLUGINS_MKEYVALUECODING_H

#include "ZolvinValue.h"

namespace Kel {

class MKeyValueCoding
{
public:
    // A borrowed value; null when the object has no such key.
    virtual ZolvinValue ValueForKey(const char* key) const = 0;
    // The object keeps its own reference to value; false when refused.
    virtual bool SetValueForKey(const char* key, ZolvinValue value) = 0;

protected:
    virtual ~MKeyValueCoding() = default;
};

} // namespace Kel

#endif // KEL_PLUGINS_MKEYVALUECODING_H
