// The property word of a display object: the flags that the tree, the scene
// and hit testing read and set on every node.
//
// Only the property bits live here so far; the rest of the object (parent,
// transform, bounds, dirty bits, the per-frame protocol, the proxy) joins
// this class when the display tree is built on top of it.
#ifndef KEL_DISPLAY_DISPLAY_OBJECT_H
#define KEL_DISPLAY_DISPLAY_OBJECT_H

#include <cstdint>

namespace Kel
{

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

private:
    uint16_t fProperties;
};

} // namespace Kel

#endif
