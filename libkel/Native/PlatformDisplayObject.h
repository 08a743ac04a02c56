// Kel::PlatformDisplayObject: a display object that the renderer does not
// draw: a native view of the host (text field, text box, map, web view,
// video) laid over the game where the object stands. It never hit-tests, so
// touches on it go to the host. It knows its screen rectangle, holds its own
// handle on the Lua state, and passes unknown properties to the host view
// (getNativeProperty / setNativeProperty).
//
// Construction protocol: the platform makes it, Preinitialize with the
// display, SetHandle, insertion into the stage and the push to Lua, and only
// then Initialize makes the native view.
#ifndef KEL_NATIVE_PLATFORMDISPLAYOBJECT_H
#define KEL_NATIVE_PLATFORMDISPLAYOBJECT_H

#include "Display/Objects/DisplayObject.h"

struct lua_State;

namespace Kel {

class Display;
class LuaProxyVTable;
class MEvent;
struct LuaStateHandle;

// The property pass-through that the native objects' Lua property tables
// try before the generic display-object keys.
class MNativeProperties
{
public:
    virtual int ValueForKey(lua_State* L, const char* key) const = 0;
    virtual bool SetValueForKey(lua_State* L, const char* key, int valueIndex) = 0;

protected:
    ~MNativeProperties() = default;
};

class PlatformDisplayObject : public DisplayObject, public MNativeProperties
{
public:
    PlatformDisplayObject();
    ~PlatformDisplayObject() override = 0;

    // DisplayObject
    void Draw(Renderer& renderer) override = 0;
    void GetSelfBounds(Rect& rect) const override = 0;
    bool GetFrameOffset(Real& dx, Real& dy, bool force) const override;
    bool GetAnchorFrameOffset(Real& dx, Real& dy) const override;
    bool HitTest(Real contentX, Real contentY) override;
    // The shared native table; each kind answers its own.
    const LuaProxyVTable& ProxyVTable() const override;

    // Stores the display's content-to-screen factors.
    virtual void Preinitialize(const Display& display);
    // Makes the native view; true when one was made.
    virtual bool Initialize() = 0;
    // Number of values pushed; the defaults warn and push nothing / fail.
    virtual int GetNativeProperty(lua_State* L, const char* key) const;
    virtual bool SetNativeProperty(lua_State* L, const char* key, int valueIndex);

    void SetHandle(const LuaStateHandle& handle);
    // Null without a handle or once the state is gone.
    lua_State* GetLuaState() const;
    // Delivers the event to the object's own listeners while the state
    // lives; answers whether one handled it.
    bool DispatchEventWithTarget(const MEvent& event);

    // rect = (rect + display origin offset) * (sx, sy), per axis; an empty
    // rect stays empty.
    static void CalculateScreenBounds(const Display& display, Rect& rect, float sx, float sy);
    void GetScreenBounds(Rect& outBounds);
    // The display's origin offsets; 0 and 0 off stage.
    void GetScreenOffsets(float& outX, float& outY) const;

    float GetContentToScreenSx() const { return fContentToScreenSx; }
    float GetContentToScreenSy() const { return fContentToScreenSy; }

    // The property tables of the kinds of native object.
    static const LuaProxyVTable& GetTextFieldObjectProxyVTable();
    static const LuaProxyVTable& GetTextBoxObjectProxyVTable();
    static const LuaProxyVTable& GetMapViewObjectProxyVTable();
    static const LuaProxyVTable& GetWebViewObjectProxyVTable();
    static const LuaProxyVTable& GetVideoObjectProxyVTable();

    // The native object of the proxy table at index when its property table
    // is kind (or, with a null kind, any native table); null for any other
    // value and for an object that is gone.
    static PlatformDisplayObject* ToNativeObject(lua_State* L, int index, const LuaProxyVTable* kind);

    // The Lua methods handed out for "getNativeProperty" and
    // "setNativeProperty"; upvalue 1 is the object's proxy table. Once the
    // object is gone they warn as for an unsupported key and give nothing
    // (the setter false).
    static int getNativeProperty(lua_State* L);
    static int setNativeProperty(lua_State* L);

protected:
    // The display the object was preinitialized with (null before).
    const Display* GetDisplay() const { return fDisplay; }

private:
    LuaStateHandle* fHandle;
    const Display* fDisplay;
    float fContentToScreenSx;
    float fContentToScreenSy;
};

} // namespace Kel

#endif // KEL_NATIVE_PLATFORMDISPLAYOBJECT_H
