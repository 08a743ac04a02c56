// The property word of a display object: the flags that the tree, the scene
// and hit testing read and set on every node.
//
// Only the property bits and a minimal Lua face live here so far: the proxy
// is a plain Lua table held by a registry reference, through which events
// aimed at the object (sprites, collisions, finalize) reach its listeners.
// The rest of the object (parent, transform, bounds, dirty bits, the
// per-frame protocol, the real proxy) joins this class with the display tree.
#ifndef KEL_DISPLAY_DISPLAY_OBJECT_H
#define KEL_DISPLAY_DISPLAY_OBJECT_H

#include <cstdint>

struct lua_State;

namespace Kel
{

class MEvent;

class DisplayObject
{
public:
    enum PropertyMask : uint16_t
    {
        kIsVisible = 0x1,
        kIsHitTestable = 0x2,
        kIsHitTestResult = 0x4,     // held by a live HitTestResult
        kIsBeingHitTested = 0x8,
        kIsHitTestMasked = 0x10,
        kIsOffScreen = 0x20,        // culled by the last culling pass
        kIsPhysicsUpdating = 0x40,
        kIsV1Compatibility = 0x80,
        kIsReferencePoint = 0x100,
        kIsAnchorChildren = 0x200,
        kIsRenderedOffScreen = 0x400,
        kIsLibraryReserved = 0x800,
        kIsCullingDisabled = 0x1000,
        kIsHitTestingDisabled = 0x2000,

        kDefaultProperties = kIsVisible | kIsHitTestMasked
    };

    DisplayObject();
    // Makes the object's proxy from the table on top of the stack (popped).
    explicit DisplayObject(lua_State* L);
    virtual ~DisplayObject();

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Sets or clears the given bits; nothing else.
    void SetProperty(uint16_t bits, bool on)
    {
        fProperties = on ? uint16_t(fProperties | bits) : uint16_t(fProperties & ~bits);
    }

    // True when every given bit is set.
    bool IsProperty(uint16_t bits) const { return bits == (fProperties & bits); }
    uint16_t GetProperties() const { return fProperties; }

    // Pushes the proxy table (nil without one).
    void PushProxy(lua_State* L) const;

    // Pushes the event, sets its `target` to the proxy and calls the proxy's
    // dispatchEvent with one result. Answers whether a listener returned a
    // true value; a listener error counts as handled.
    bool DispatchEvent(lua_State* L, const MEvent& event) const;

private:
    uint16_t fProperties;
    lua_State* fL;
    int fProxyRef;
};

} // namespace Kel

#endif
