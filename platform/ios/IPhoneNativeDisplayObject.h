// Kel::IPhoneNativeDisplayObject: the base of the native display objects
// whose visible part is a kit view laid over the host view instead of being
// drawn by the renderer. Each frame the object prepares, the view's centre
// and transform follow the object's world matrix (its own and its groups'
// moves, rotations and scales); its size follows the object's width and
// height. Culling hides the view and restores the hidden state it had.
//
// It answers the keys every native object shares: isVisible, alpha and
// hasBackground, which act on the view only.
//
// Construction: constructor (content rectangle; the object's position is
// its centre), Preinitialize (takes the host's overlay view), the Lua
// handle, insertion and push, then Initialize (the subclass makes its view
// with MakeView).
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEDISPLAYOBJECT_H
#define KEL_PLATFORM_IOS_IPHONENATIVEDISPLAYOBJECT_H

#include "Core/Rect.h"
#include "Native/PlatformDisplayObject.h"

#include <memory>

namespace Kel {

class IPhoneHostView;
class KitGLView;
class KitOverlay;

class IPhoneNativeDisplayObject : public PlatformDisplayObject
{
public:
    typedef PlatformDisplayObject Super;

    explicit IPhoneNativeDisplayObject(const Rect& bounds);
    ~IPhoneNativeDisplayObject() override = 0;

    // DisplayObject
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    void WillMoveOffscreen() override;
    void DidMoveOnscreen() override;
    void SetSelfBounds(Real width, Real height) override;

    // PlatformDisplayObject
    void Preinitialize(const Display& display) override;

    // MNativeProperties: the common keys; 0 / false for any other.
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

    // The view, null before Initialize (or without a host view).
    KitOverlay* GetView() const { return fView; }
    // The host view taken by Preinitialize (null without one).
    IPhoneHostView* GetHostView() const { return fHost; }

protected:
    // A touch that began on the view (phases as KitTouch's, points of the
    // host view); such touches never reach the scene. Nothing by default.
    virtual void TouchOnView(int phase, float x, float y) { (void)phase; (void)x; (void)y; }
    // The mouse wheel over the view (points of the host view, notches away
    // from the user positive). Nothing by default.
    virtual void WheelOnView(float x, float y, float notches) { (void)x; (void)y; (void)notches; }

    // Makes the view over the object's screen bounds and lays it on the
    // host view; null without a host view.
    KitOverlay* MakeView();

private:
    void SyncView();
    // Hidden with any of the object's groups, as opaque as all of them.
    void SyncInherited();

    Rect fSelfBounds;
    KitOverlay* fView;     // owned by the host view's overlay list
    KitGLView* fHostView;
    IPhoneHostView* fHost;
    bool fSavedHidden;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEDISPLAYOBJECT_H
