#include "platform/ios/IPhoneNativeDisplayObject.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhonePlatformBase.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"

#include "Core/Matrix.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaArgs.h"
#include "Runtime/Runtime.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include "lua.h"
}

namespace Kel {

IPhoneNativeDisplayObject::IPhoneNativeDisplayObject(const Rect& bounds)
:   Super(),
    fSelfBounds(bounds),
    fView(nullptr),
    fHostView(nullptr),
    fHost(nullptr),
    fSavedHidden(false)
{
    const Real cx = (bounds.xMin + bounds.xMax) * Real(0.5);
    const Real cy = (bounds.yMin + bounds.yMax) * Real(0.5);
    Translate(cx, cy);
    fSelfBounds.MoveCenterToOrigin();
}

IPhoneNativeDisplayObject::~IPhoneNativeDisplayObject()
{
    if (fHost)
    {
        fHost->NativeViewWillGo(this);
    }
    if (fView && fHostView)
    {
        fHostView->RemoveOverlay(fView);
    }
    fView = nullptr;
}

void IPhoneNativeDisplayObject::Preinitialize(const Display& display)
{
    Super::Preinitialize(display);
    const IPhonePlatformBase* platform = dynamic_cast<const IPhonePlatformBase*>(&display.GetRuntime().GetPlatform());
    fHost = platform ? platform->GetView() : nullptr;
    fHostView = fHost ? fHost->GetOverlayView() : nullptr;
}

KitOverlay* IPhoneNativeDisplayObject::MakeView()
{
    if (!fHostView || fView)
    {
        return fView;
    }
    Rect screen;
    GetScreenBounds(screen);
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    if (!screen.IsEmpty())
    {
        x = screen.xMin;
        y = screen.yMin;
        w = screen.xMax - screen.xMin;
        h = screen.yMax - screen.yMin;
    }
    fView = fHostView->AddOverlay(std::unique_ptr<KitOverlay>(new KitOverlay(x, y, w, h)));
    // The view goes with this object (the destructor removes it), so the
    // handler never outlives it.
    fView->SetTouchHandler([this](int phase, float tx, float ty) { TouchOnView(phase, tx, ty); });
    fView->SetWheelHandler([this](float tx, float ty, float notches) { WheelOnView(tx, ty, notches); });
    // A group hidden or faded is not prepared again: the view asks before
    // each picture.
    fView->SetWillDraw([this]() { SyncInherited(); });
    SyncView();
    return fView;
}

void IPhoneNativeDisplayObject::Prepare(const Display* display)
{
    Super::Prepare(display);
    SyncView();
}

void IPhoneNativeDisplayObject::SyncView()
{
    if (!fView)
    {
        return;
    }
    SyncInherited();

    const Matrix& m = GetWorldMatrix();
    float ox, oy;
    GetScreenOffsets(ox, oy);
    const float sx = GetContentToScreenSx(), sy = GetContentToScreenSy();
    if (m.IsIdentity())
    {
        fView->SetCenter(ox * sx, oy * sy);
        fView->SetTransform(1.f, 0.f, 0.f, 1.f);
        return;
    }
    fView->SetCenter((float(m.tx) + ox) * sx, (float(m.ty) + oy) * sy);
    // The engine maps x' = a*x + b*y, y' = c*x + d*y; the view's transform
    // takes the same linear part in its own order (x' = a*x + c*y,
    // y' = b*x + d*y): (a, c, b, d). Both have y down, so a turn, a skew or
    // an unequal scale shows on the view as the renderer draws it.
    fView->SetTransform(float(m.a), float(m.c), float(m.b), float(m.d));
}

void IPhoneNativeDisplayObject::SyncInherited()
{
    if (!fView)
    {
        return;
    }
    // The object's groups: hidden with any of them, and as opaque as all of
    // them together (the object's own isVisible and alpha are the view's).
    bool shown = true;
    float opacity = 1.f;
    for (const DisplayObject* parent = GetParent(); parent; parent = parent->GetParent())
    {
        shown = shown && parent->IsVisible();
        opacity *= parent->GetAlpha() / 255.f;
    }
    // Off the scene on screen (a removed object the game still holds): not
    // shown either.
    const Display* display = GetDisplay();
    shown = shown && display && GetStage() == display->GetStage();
    fView->SetInheritedHidden(!shown);
    fView->SetInheritedOpacity(opacity);
}

void IPhoneNativeDisplayObject::Draw(Renderer&)
{
}

void IPhoneNativeDisplayObject::GetSelfBounds(Rect& rect) const
{
    rect = fSelfBounds;
}

void IPhoneNativeDisplayObject::WillMoveOffscreen()
{
    if (fView)
    {
        fSavedHidden = fView->IsHidden();
        fView->SetHidden(true);
    }
}

void IPhoneNativeDisplayObject::DidMoveOnscreen()
{
    if (fView)
    {
        fView->SetHidden(fSavedHidden);
    }
    fSavedHidden = false;
}

void IPhoneNativeDisplayObject::SetSelfBounds(Real width, Real height)
{
    const float sx = GetContentToScreenSx(), sy = GetContentToScreenSy();
    float frameW = fView ? fView->Width() : (fSelfBounds.xMax - fSelfBounds.xMin) * sx;
    float frameH = fView ? fView->Height() : (fSelfBounds.yMax - fSelfBounds.yMin) * sy;
    // A size that is no finite number, or beyond what a view can be, is
    // left alone.
    const Real kMaxSize = Real(1 << 24);
    if (width >= 0 && std::isfinite(width) && width <= kMaxSize)
    {
        frameW = sx * float(width);
        fSelfBounds.SetHalfExtents(width * Real(0.5), Real(frameH / sy) * Real(0.5));
        Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
    }
    if (height >= 0 && std::isfinite(height) && height <= kMaxSize)
    {
        frameH = sy * float(height);
        fSelfBounds.SetHalfExtents(Real(frameW / sx) * Real(0.5), height * Real(0.5));
        Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
    }
    if (fView)
    {
        fView->SetFrame(fView->X(), fView->Y(), frameW, frameH);
    }
}

int IPhoneNativeDisplayObject::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    if (0 == std::strcmp(key, "isVisible"))
    {
        lua_pushboolean(L, fView ? !fView->IsHidden() : 0);
        return 1;
    }
    if (0 == std::strcmp(key, "alpha"))
    {
        lua_pushnumber(L, fView ? fView->GetAlpha() : 0.0);
        return 1;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        // A view without a background colour of its own reads as having one.
        lua_pushboolean(L, !fView || !fView->HasBackgroundColor()
                               || fView->GetBackgroundColor()[3] > std::numeric_limits<float>::epsilon());
        return 1;
    }
    return 0;
}

bool IPhoneNativeDisplayObject::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    if (0 == std::strcmp(key, "isVisible"))
    {
        if (fView)
        {
            fView->SetHidden(!lua_toboolean(L, valueIndex));
        }
        return true;
    }
    if (0 == std::strcmp(key, "alpha"))
    {
        // Not a number, or NaN: the view keeps its alpha; the kit clamps the
        // rest to 0..1.
        if (LUA_TNUMBER != lua_type(L, valueIndex))
        {
            LuaArgs::Warning(L, "alpha expects a number (got %s)", lua_typename(L, lua_type(L, valueIndex)));
            return true;
        }
        const lua_Number alpha = lua_tonumber(L, valueIndex);
        if (fView && !std::isnan(alpha))
        {
            fView->SetAlpha(float(alpha));
        }
        return true;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        if (fView)
        {
            if (lua_toboolean(L, valueIndex))
            {
                fView->SetBackgroundColor(1.f, 1.f, 1.f, 1.f);
            }
            else
            {
                fView->SetBackgroundColor(0.f, 0.f, 0.f, 0.f);
            }
        }
        return true;
    }
    return false;
}

} // namespace Kel
