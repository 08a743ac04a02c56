// The `display` Lua library: the constructors through which a game builds
// its scene, the display's read-only metrics (display.contentWidth ...),
// the defaults, the one colour grammar of every Lua colour argument, the
// reading of paint values, and the capture, save, status bar, draw mode,
// statistics and profiling entries.
//
// Every library function has one upvalue: a light userdata pointing to a
// heap box that holds the runtime's display. The box is anchored in the
// registry by a full userdata whose finalizer frees the box (never the
// display), so it lives as long as the Lua state.
//
// The functions are spread over three files: LuaLibDisplay.cpp (the
// library, its keys and the object constructors), LuaLibDisplayDefaults.cpp
// (defaults, colours and paints) and LuaLibDisplayCapture.cpp (captures,
// save, colour sampling, status bar, draw mode, statistics, profiling).
#ifndef KEL_DISPLAY_LUA_LIB_DISPLAY_H
#define KEL_DISPLAY_LUA_LIB_DISPLAY_H

#include "Core/Real.h"
#include "Display/Sprites/ImageSheet.h"
#include "Renderer/RGBA.h"

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class ContainerObject;
class Display;
class DisplayObject;
class EmitterObject;
class GroupObject;
class LineObject;
class OpenPath;
class Paint;
class PlatformFont;
class RectObject;
class ShapeObject;
class ShapePath;
class SnapshotObject;
class SpriteObject;
class SpritePlayer;
class StageObject;
class TextObject;
struct Point;

class LuaLibDisplay
{
public:
    // The creators a plugin may put into the display's one-shot
    // object-factory override (Display::SetObjectFactory); each constructor
    // casts the slot to its own kind.
    typedef ShapeObject* (*ShapeCreator)(Kel_Allocator* allocator, ShapePath* path);
    typedef RectObject* (*RectCreator)(Kel_Allocator* allocator, Real width, Real height);
    typedef LineObject* (*LineCreator)(Kel_Allocator* allocator, OpenPath* path);
    typedef EmitterObject* (*EmitterCreator)(Kel_Allocator* allocator);
    typedef TextObject* (*TextCreator)(Kel_Allocator* allocator, Display& display, const char* text,
                                       PlatformFont* font, const char* alignment, Real width, Real height);
    typedef GroupObject* (*GroupCreator)(Kel_Allocator* allocator);
    typedef ContainerObject* (*ContainerCreator)(Kel_Allocator* allocator, StageObject* stage,
                                                 Real width, Real height);
    typedef SnapshotObject* (*SnapshotCreator)(Kel_Allocator* allocator, Display& display,
                                               Real width, Real height);
    typedef SpriteObject* (*SpriteCreator)(Kel_Allocator* allocator, const ImageSheet::Ref& sheet,
                                           SpritePlayer* player, Display* display);

    // Light-userdata constant families of the library's fields
    // (LuaConstant): display.HiddenStatusBar ... (StatusBarModeBase; member
    // = the platform's status bar mode) and the legacy
    // display.CenterReferencePoint ... (ReferencePointBase; member = the
    // reference point's index).
    enum
    {
        kStatusBarModeCount = 6,
        kReferencePointCount = 9,
    };
    static const void* ReferencePointBase();

    // Registers the module loader "display", requires it and stores the
    // result as the global `display`.
    static void Initialize(lua_State* L, Display* display);
    // The module loader: builds the library table (left on the stack).
    static int Open(lua_State* L);
    // The library's index extension: display.contentWidth and the other
    // read-only keys. Argument 2 is the key.
    static int ValueForKey(lua_State* L);

    // The display of a library function (its upvalue box).
    static Display* ToDisplay(lua_State* L);

    // The group at index when the value there is a display group's proxy
    // (index then moves past it); otherwise null and index stays. The table
    // of a removed object there is refused as removed ("display object was
    // removed") when refuseRemoved is set: the constructors whose next
    // argument is a number would otherwise refuse it as no number. Without
    // it, it is no parent, and the constructor reads it as its next
    // argument (newImage then says that it is no file name).
    static GroupObject* GetParent(lua_State* L, int& index, bool refuseRemoved = true);
    // Appends the new object to parent (the current stage when null),
    // gives it its proxy and the display defaults, and pushes its proxy
    // table. Answers the number of values pushed: 1, or 0 when the object
    // could not be inserted or given a proxy (it is deleted then, so the
    // caller must not touch it).
    static int InsertAndPushObject(lua_State* L, Display& display, DisplayObject* object, GroupObject* parent);
    // Pushes the current stage's proxy table (made on first use).
    static void PushStage(lua_State* L, Display* display);

    // Puts an image the platform made (a picked photo, a plugin's bitmap)
    // on screen: a rect of the paint's size (creator, or RectObject::NewRect
    // when null) filled with paint, which it takes over, appended to parent
    // (the current stage when null), placed at topLeft when given (the
    // centre outside graphics-compatibility-1 mode), with its proxy pushed.
    // Null (paint deleted, nothing pushed) when no object could be made.
    static DisplayObject* PushImage(lua_State* L, const Point* topLeft, Paint* paint, Display& display,
                                    GroupObject* parent, RectCreator creator);

    // The warning of an image file whose bitmap holds no pixels.
    static void WarnEmptyImage(lua_State* L, const char* filename);

    // Colours ----------------------------------------------------------

    // The colour of the values from index on: gray; gray, alpha; r, g, b;
    // r, g, b, a. Bytes 0..255 (modulo 256) or numbers 0..1 (clamped).
    static Color ToColor(lua_State* L, int index, bool isBytes);
    static Color ToColorBytes(lua_State* L, int index);
    static Color ToColorFloat(lua_State* L, int index);
    // Reads a Lua array of 1 to 4 numbers at index into color; an empty
    // array leaves color as it was.
    static void ArrayToColor(lua_State* L, int index, Color& color, bool isBytes);
    // Pushes the four channels (integers in byte range, else numbers).
    static void PushColor(lua_State* L, Color color, bool isBytes);
    static int PushColorResult(lua_State* L, Color color, bool isBytes);

    // Paints (the caller owns the result) ------------------------------

    // A plain colour paint over the default texture, coloured by the
    // values from index on.
    static Paint* NewColorPaint(lua_State* L, int index, bool isBytes);
    // The paint of a fill or stroke value: a number, a colour array or a
    // paint table (image, gradient, composite, camera). Null for none.
    static Paint* NewPaint(lua_State* L, int index);
    // Gives paints and texture resources their Lua property adapters, and
    // the display objects' tables their way to the runtime's display.
    static void InstallAdapters();

    // The base of the light-userdata family of the status bar modes
    // (display.HiddenStatusBar is member 0, DefaultStatusBar 1, ...).
    static const void* StatusBarModeBase();

    // The custom-object creator a plugin set for the next constructor
    // call, cleared on the way (null when none).
    static void* TakeObjectFactory(Display& display);

private:
    // Constructors (LuaLibDisplay.cpp).
    static int newCircle(lua_State* L);
    static int newPolygon(lua_State* L);
    static int newRect(lua_State* L);
    static int newRoundedRect(lua_State* L);
    static int newLine(lua_State* L);
    static int newImage(lua_State* L);
    static int newImageRect(lua_State* L);
    static int newEmitter(lua_State* L);
    static int newText(lua_State* L);
    static int newEmbossedText(lua_State* L);
    static int newGroup(lua_State* L);
    static int newContainer(lua_State* L);
    static int _newContainer(lua_State* L);
    static int newSnapshot(lua_State* L);
    static int newSprite(lua_State* L);
    static int newMesh(lua_State* L);
    static int getCurrentStage(lua_State* L);
    static int _collectOrphans(lua_State* L);

    // Defaults (LuaLibDisplayDefaults.cpp).
    static int getDefault(lua_State* L);
    static int setDefault(lua_State* L);

    // Captures and services (LuaLibDisplayCapture.cpp).
    static int setStatusBar(lua_State* L);
    static int capture(lua_State* L);
    static int captureBounds(lua_State* L);
    static int captureScreen(lua_State* L);
    static int save(lua_State* L);
    static int colorSample(lua_State* L);
    static int setDrawMode(lua_State* L);
    static int getSafeAreaInsets(lua_State* L);
    static int enableStatistics(lua_State* L);
    static int getStatistics(lua_State* L);
    // getSums, getTimings and the _...Profile entries are the display's
    // profiler's own (Profiling::RegisterLuaFunctions).
};

} // namespace Kel

#endif
