// What the property tables of the drawable objects (lines, shapes, text,
// sprites, emitters) share: the display an object belongs to, colour paints
// read from method arguments, vertex extensions and their extended-data
// userdata, checked vertex indices and the "_properties" dump of a table
// that extends another.
#ifndef KEL_DISPLAY_LUA_DRAWABLE_PROPERTIES_H
#define KEL_DISPLAY_LUA_DRAWABLE_PROPERTIES_H

#include <cstdint>

struct lua_State;

namespace Kel {

class Display;
class DisplayObject;
class Geometry;
class LuaProxyVTable;
class MLuaProxyable;
class Paint;
class String;

class LuaDrawableProperties
{
public:
    // The display of the object's stage, else the display of the runtime
    // that runs L; null for a Lua state no runtime owns.
    static Display* DisplayOf(lua_State* L, const DisplayObject& object);

    // Colours given to an object in graphics-compatibility-1 mode are bytes.
    static bool UsesByteColors(const DisplayObject& object);

    // A plain colour paint coloured by the arguments from index on.
    static Paint* NewColorPaint(lua_State* L, int index, const DisplayObject& object);

    // The paint written to key (fill, stroke): a colour number or a paint
    // table (LuaLibDisplay::NewPaint), null for nil and for a table that
    // names no paint, which removes the paint. Any other value is refused
    // with a warning (false): the object keeps its paint.
    static bool ReadPaint(lua_State* L, int valueIndex, const char* key, Paint*& paint);
    // The paint argument arg of a method: a value that is no paint (nil, a
    // string) gives none, which removes the paint, as the paint reader has
    // it.
    static Paint* PaintArgument(lua_State* L, int arg);

    // Pushes the paint's userdata (nil without a paint); answers 1.
    static int PushPaint(lua_State* L, Paint* paint);

    // Attaches the vertex extension named by the value at valueIndex (the
    // write of key) to the object's fill or stroke geometry. A value that is
    // no name, an unknown name or a geometry that already has an extension
    // is refused with a warning; in the last case the warning is
    // alreadyWarning, formatted with kind.
    static void AttachExtension(lua_State* L, DisplayObject& object, const char* key, bool fill, int valueIndex,
                                uint32_t vertexCount, const char* alreadyWarning, const char* kind);

    // Pushes the extended-data userdata of the geometry's extension block
    // (made on first read and kept by the block); nil without a block.
    static int PushExtendedData(lua_State* L, DisplayObject& object, bool fill);

    // The 0-based vertex index of the Lua index at arg (1..count, taken
    // toward zero) into index. A value that is no number raises Lua's number
    // argument error; a number that names no vertex (0, -1, beyond count,
    // NaN, an infinity) answers false, and the method then changes nothing,
    // as setting the colour of a vertex that is not there does.
    static bool ToVertexIndex(lua_State* L, int arg, uint32_t count, uint32_t& index);

    // For a table whose key is "_properties": asks parent for its dump (an
    // empty text when it gives none) and dumps the table's own read keys.
    // The stack is left as it was.
    static void DumpWithParent(const LuaProxyVTable& table, const LuaProxyVTable& parent, lua_State* L,
                               const MLuaProxyable& object, const char* const keys[], int count,
                               bool dumping, String& own, String& inherited);

    // Whether key is exactly "_properties".
    static bool IsPropertiesKey(const char* key);
};

} // namespace Kel

#endif
