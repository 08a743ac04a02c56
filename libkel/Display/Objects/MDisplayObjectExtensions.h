// What a display object may carry besides its own state: the physics
// extension, made by the physics library when a game gives the object a
// body. The display layer knows it only through this interface: it owns the
// extension (deleting it with the object, or when the group methods remove
// the object), lets the object's Lua proxy consult it as a second property
// table, and tells it when something other than the physics step moved or
// turned the object.
#ifndef KEL_DISPLAY_M_DISPLAY_OBJECT_EXTENSIONS_H
#define KEL_DISPLAY_M_DISPLAY_OBJECT_EXTENSIONS_H

#include "Lua/LuaProxyVTable.h"

namespace Kel
{

class DisplayObject;

class MDisplayObjectExtensions : public LuaProxyVTable
{
public:
    virtual ~MDisplayObjectExtensions() = default;

    // The owner was translated (turned false) or rotated (turned true)
    // while its physics-updating property was clear.
    virtual void DidMove(DisplayObject& owner, bool turned) = 0;
};

} // namespace Kel

#endif
