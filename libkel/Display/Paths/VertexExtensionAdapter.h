// The Lua face of a geometry's custom vertex data: a userdata per shape fill,
// shape stroke or line stroke through which a script reads the layout of an
// effect's extra attributes, writes their values per vertex or per instance
// and sets the instance count.
//
// The userdata refers to the display object and to which of its geometries
// it edits, so it always reaches the object's current geometry. The geometry's
// extension block points back at it, and the path that owns the geometry
// releases it when it dies; from then on the userdata reads as nothing.
#ifndef KEL_DISPLAY_VERTEX_EXTENSION_ADAPTER_H
#define KEL_DISPLAY_VERTEX_EXTENSION_ADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

struct lua_State;

namespace Kel
{

class DisplayObject;
class Geometry;

// A line's stroke geometry, or a shape's fill (fill set) or stroke geometry.
Geometry* GetFillOrStrokeGeometry(const DisplayObject& object, bool fill);

class VertexExtensionAdapter : public MLuaUserdataAdapter
{
public:
    static const VertexExtensionAdapter& Constant();

    // Pushes the extension userdata of the object's fill or stroke, making it
    // on first use; nil when the object has no such geometry.
    static void PushExtension(lua_State* L, DisplayObject& object, bool fill);

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash* GetHash(lua_State* L) const override;

private:
    VertexExtensionAdapter() = default;
};

} // namespace Kel

#endif
