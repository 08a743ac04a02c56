/*
 * Registers the native functions in a Lua table named native, each checking its arguments and
 * passing the work to the platform. An alert becomes a userdata with a named metatable whose
 * handle slot cancelAlert clears, so each handle cancels at most once, and its listener later
 * hears through OnAlertComplete. The five view constructors share NewNativeObject, which derives
 * bounds from the arguments, has the platform create the view, pushes its proxy, attaches any
 * deprecated listener and only then initializes the view. Web popups use one shared platform popup
 * that refuses calls made from within its own listener.
 */
#include "Native/LuaLibNative.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Text/LuaNativeFont.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Lua/LuaProxy.h"
#include "Runtime/LuaResource.h"
#include "Native/AlertCompletionEvent.h"
#include "PlatformInterface/MPlatform.h"
#include "Native/PlatformDisplayObject.h"
#include "Platform/PlatformFont.h"
#include "Native/PlatformWebPopup.h"
#include "Core/Rect.h"
#include "Runtime/Runtime.h"

#include <cmath>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

const char LuaLibNative::kAlertMetatableName[] = "native.Alert";

// The platform registered for this Lua state; every entry point below reaches the host through it.
static const MPlatform& Platform(lua_State* L)
{
    return *LuaContext::GetPlatform(L);
}

// A width or height. One that is not positive (NaN and -inf included) has
// its own answer in each function, so only a value that is no number, and
// a positive one no frame can hold (inf, 1e300), are refused here.
static lua_Number SizeArgument(lua_State* L, int arg)
{
    if (!lua_isnumber(L, arg))
    {
        LuaArgs::TypeError(L, arg, "number");
    }
    const lua_Number size = lua_tonumber(L, arg);
    // A positive size such as 100 goes through CheckNumber with kReal; 0, -3 or NaN come back
    // unchanged so that each caller can word its own refusal.
    return size > 0 ? LuaArgs::CheckNumber(L, arg, LuaArgs::kReal) : size;
}

// A value of a message's "%g": NaN without the sign Lua's 0/0 carries.
static double Printable(lua_Number v)
{
    // fabs clears the sign bit, so a negative NaN prints as nan; any other value passes through
    // unchanged.
    return std::isnan(v) ? std::fabs(v) : double(v);
}

// Alerts ---------------------------------------------------------------------

static int showAlert(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    // Title and message must be strings or numbers, as lua_isstring accepts both; otherwise the
    // call answers nil.
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2))
    {
        LuaArgs::ErrorLine(L, "native.showAlert() called with unexpected parameters");
        lua_pushnil(L);
        return KEL_LUA_RESULTS(1);
    }
    // At most five button labels are read; any later entries in the table are ignored.
    enum { kMaxButtons = 5 };
    const char* labels[kMaxButtons] = {};
    unsigned count = 0;
    LuaResource* listener = nullptr;
    if (lua_istable(L, 3))
    {
        // The listener first, while the stack holds the arguments alone:
        // the labels pushed below would stand where an absent argument 4 is.
        if (Lua::IsListener(L, 4, CompletionEvent::kName))
        {
            // The listener is held in a LuaResource that goes to the platform along with the
            // alert.
            listener = new LuaResource(LuaContext::GetContext(L)->GetStateHandle(), 4);
        }
        else if (!lua_isnone(L, 4))
        {
            LuaArgs::ErrorLine(L, "native.showAlert() expects a listener as argument #4 (got %s)",
                               luaL_typename(L, 4));
        }
        // The labels stay on the stack, so that their text lives as long as
        // the call.
        for (int i = 1; count < kMaxButtons; ++i)
        {
            // Reads t[1], t[2] and so on without metamethods, stopping at the first entry that is
            // not a string; {"OK", 7, "No"} yields one label.
            lua_rawgeti(L, 3, i);
            if (LUA_TSTRING != lua_type(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            labels[count++] = lua_tostring(L, -1);
        }
    }
    // count is 0 when argument 3 is no table or its first entry is no string, so the alert then
    // has no labels.
    NativeAlertRef alert = Platform(L).ShowNativeAlert(lua_tostring(L, 1), lua_tostring(L, 2), labels, count,
                                                       listener);
    // Pops exactly the labels still on the stack; the non-string value that ended the loop was
    // already popped there.
    lua_pop(L, (int)count);
    if (!alert)
    {
        // An alert is already on screen: a handle now would promise a
        // listener call that can never come.
        LuaArgs::Warning(L, "native.showAlert() shows no alert while another alert is on screen");
        lua_pushnil(L);
        return KEL_LUA_RESULTS(1);
    }
    // The userdata holds only the handle; its metatable is what lets ToAlertSlot recognise it.
    NativeAlertRef* slot = (NativeAlertRef*)lua_newuserdata(L, sizeof(NativeAlertRef));
    *slot = alert;
    luaL_getmetatable(L, LuaLibNative::kAlertMetatableName);
    lua_setmetatable(L, -2);
    return KEL_LUA_RESULTS(1);
}

// The handle slot of a "native.Alert" at index, null for any other value.
static NativeAlertRef* ToAlertSlot(lua_State* L, int index)
{
    // lua_getmetatable pushes only on success, so this early return leaves the stack untouched.
    if (LUA_TUSERDATA != lua_type(L, index) || !lua_getmetatable(L, index))
    {
        return nullptr;
    }
    luaL_getmetatable(L, LuaLibNative::kAlertMetatableName);
    // Compares the value's metatable and the registered one by identity, then pops both so the
    // stack is as on entry.
    const bool isAlert = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isAlert ? (NativeAlertRef*)lua_touserdata(L, index) : nullptr;
}

static int cancelAlert(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    NativeAlertRef* slot = ToAlertSlot(L, 1);
    if (slot && *slot)
    {
        // The slot is cleared before the platform call, so a second cancelAlert on the same
        // userdata finds null and does nothing.
        NativeAlertRef alert = *slot;
        *slot = nullptr;
        lua_Integer index = 0;
        if (LUA_TNUMBER == lua_type(L, 2))
        {
            // Fractions truncate toward zero: 2.7 gives 2 and -2.5 gives -2, while 1e12, inf and
            // NaN give 0.
            const lua_Number n = lua_tonumber(L, 2);
            // Beyond an int's range (or not a number at all) is no button.
            index = (std::isfinite(n) && std::fabs(n) < 2147483647.0) ? (lua_Integer)n : 0;
        }
        Platform(L).CancelNativeAlert(alert, (int)index);
    }
    return KEL_LUA_RESULTS(0);
}

void LuaLibNative::OnAlertComplete(LuaResource& listener, int buttonIndex, bool cancelled)
{
    // The platform counts buttons from 0 and Lua from 1, so the first button arrives as index 1.
    AlertCompletionEvent event(buttonIndex + 1, cancelled);
    listener.DispatchEvent(event);
}

static int setActivityIndicator(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    Platform(L).SetActivityIndicator(LuaArgs::Truth(L, 1));
    return KEL_LUA_RESULTS(0);
}

// Web popup ------------------------------------------------------------------

static int showWebPopup(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    // Without a runtime there is no display to size the popup against, so the call does nothing.
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime)
    {
        return KEL_LUA_RESULTS(0);
    }
    const Display& display = runtime->GetDisplay();
    Rect frame;
    int urlIndex = 1;
    // Four leading numbers give the frame and move the url to argument 5; otherwise the popup
    // fills the content area and the url is argument 1.
    if (lua_isnumber(L, 1) && lua_isnumber(L, 2) && lua_isnumber(L, 3) && lua_isnumber(L, 4))
    {
        const lua_Number x = LuaArgs::CheckNumber(L, 1), y = LuaArgs::CheckNumber(L, 2);
        const lua_Number w = SizeArgument(L, 3), h = SizeArgument(L, 4);
        if (w > 0 && h > 0)
        {
            // Rect takes edges: x 10, y 20, w 100 and h 50 give 10,20 to 110,70.
            frame = Rect(Real(x), Real(y), Real(x + w), Real(y + h));
        }
        else
        {
            // The popup still shows, on an empty frame.
            LuaArgs::ErrorLine(L, "Bad parameters to native.showWebPopup() width (%g) and height (%g) must be positive",
                               Printable(w), Printable(h));
        }
        // The url moves to argument 5 even when the size was refused, and the popup then keeps the
        // default empty frame.
        urlIndex = 5;
    }
    else
    {
        frame = Rect(0, 0, Real(display.GetContentWidth()), Real(display.GetContentHeight()));
    }
    if (LUA_TSTRING != lua_type(L, urlIndex))
    {
        LuaArgs::ErrorLine(L, "Bad parameter to native.showWebPopup() string expected for url parameter");
        return KEL_LUA_RESULTS(0);
    }
    // One popup object shared through the platform; null means there is none to show.
    PlatformWebPopup* popup = Platform(L).GetWebPopup();
    if (!popup)
    {
        return KEL_LUA_RESULTS(0);
    }
    // Showing a popup from inside a popup callback is refused outright, before any options are
    // read.
    if (popup->IsInCallback())
    {
        Kel_Log("ERROR: Cannot call native.showWebPopup() from another native.showWebPopup()\n");
        return KEL_LUA_RESULTS(0);
    }
    // An options table, if given, sits right after the url.
    const int options = urlIndex + 1;
    if (lua_istable(L, options))
    {
        lua_getfield(L, options, "urlRequest");
        // A listener replaces the popup's callback; any other urlRequest value, nil included,
        // clears it, so an options table without one drops an earlier listener.
        if (Lua::IsListener(L, -1, "urlRequest"))
        {
            // lua_gettop gives the absolute index of the field just fetched, because a relative
            // index would shift as the stack changes.
            popup->SetCallback(new LuaResource(LuaContext::GetContext(L)->GetStateHandle(), lua_gettop(L)));
        }
        else
        {
            popup->SetCallback(nullptr);
        }
        lua_pop(L, 1);
        lua_getfield(L, options, "hasBackground");
        if (lua_isboolean(L, -1))
        {
            popup->SetValueForKey(L, "hasBackground", lua_gettop(L));
        }
        lua_pop(L, 1);
        lua_getfield(L, options, "baseUrl");
        // baseUrl reaches the popup whatever its type, nil included, while the two flags are
        // passed only when they are booleans.
        popup->SetValueForKey(L, "baseUrl", lua_gettop(L));
        lua_pop(L, 1);
        lua_getfield(L, options, "autoCancel");
        if (lua_isboolean(L, -1))
        {
            popup->SetValueForKey(L, "autoCancel", lua_gettop(L));
        }
        lua_pop(L, 1);
    }
    // The popup is prepared with the display and given its frame before it loads the url.
    popup->Preinitialize(display);
    popup->SetStageBounds(frame);
    popup->Show(Platform(L), lua_tostring(L, urlIndex));
    return KEL_LUA_RESULTS(0);
}

static int cancelWebPopup(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    PlatformWebPopup* popup = Platform(L).GetWebPopup();
    if (popup && popup->IsInCallback())
    {
        Kel_Log("ERROR: Cannot call native.cancelWebPopup() from native.showWebPopup() listener\n");
        return KEL_LUA_RESULTS(0);
    }
    // Answers false when there is no popup, otherwise whatever Close reports.
    lua_pushboolean(L, popup ? popup->Close() : 0);
    return KEL_LUA_RESULTS(1);
}

// Native display objects -----------------------------------------------------

namespace {

// Indexes kKinds, so the enum and the table must stay in the same order.
enum Kind
{
    kTextBox,
    kTextField,
    kMapView,
    kWebView,
    kVideo,
};

struct KindInfo
{
    const char* function;
    const char* event; // the deprecated listener argument's event, or null
};

const KindInfo kKinds[] = {
    { "newTextBox", "userInput" },
    { "newTextField", "userInput" },
    { "newMapView", "userInput" },
    { "newWebView", "urlRequest" },
    { "newVideo", nullptr },
};

} // namespace

static PlatformDisplayObject* CreateObject(const MPlatform& platform, Kind kind, const Rect& bounds)
{
    switch (kind)
    {
        case kTextBox: return platform.CreateNativeTextBox(bounds);
        case kTextField: return platform.CreateNativeTextField(bounds);
        case kMapView: return platform.CreateNativeMapView(bounds);
        case kWebView: return platform.CreateNativeWebView(bounds);
        // kVideo, and any value beyond the enum, creates a video.
        default: return platform.CreateNativeVideo(bounds);
    }
}

static int NewNativeObject(lua_State* L, Kind kind)
{
    KEL_LUA_ENTRY(L);
    const KindInfo& info = kKinds[kind];
    // Left and top must be numbers; width and height pass through SizeArgument, so 0, negative or
    // NaN sizes reach the test below.
    const lua_Number left = LuaArgs::CheckNumber(L, 1);
    const lua_Number top = LuaArgs::CheckNumber(L, 2);
    const lua_Number width = SizeArgument(L, 3);
    const lua_Number height = SizeArgument(L, 4);
    // Written as !(x > 0) so that NaN also fails. Only a text box raises an error; the other kinds
    // quietly answer nothing.
    if (!(width > 0) || !(height > 0))
    {
        if (kTextBox == kind)
        {
            // Names only the failing dimension: width 0 with height 20 gives "width".
            LuaArgs::Raise(L, "native.newTextBox() requires %s greater than zero",
                           !(width > 0) && !(height > 0) ? "width and height" : (!(width > 0) ? "width" : "height"));
        }
        return KEL_LUA_RESULTS(0);
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime)
    {
        return KEL_LUA_RESULTS(0);
    }
    Display& display = runtime->GetDisplay();
    Rect bounds;
    // In V1 compatibility left and top are the top-left corner; otherwise they are the centre, so
    // left 100, top 50, 40 by 20 gives 80,40 to 120,60.
    if (display.GetDefaults().isV1Compatibility)
    {
        bounds = Rect(Real(left), Real(top), Real(left + width), Real(top + height));
    }
    else
    {
        bounds = Rect(Real(left - width * 0.5), Real(top - height * 0.5), Real(left + width * 0.5),
                      Real(top + height * 0.5));
    }
    PlatformDisplayObject* object = CreateObject(runtime->GetPlatform(), kind, bounds);
    if (!object)
    {
        return KEL_LUA_RESULTS(0);
    }
    // The view is prepared and given the state handle before Lua ever sees its proxy.
    object->Preinitialize(display);
    object->SetHandle(LuaContext::GetContext(L)->GetStateHandle());
    // Tested before anything is pushed, while index 5 is still the caller's fifth argument; a kind
    // without an event, video, never takes a listener.
    const int hasListener = info.event && lua_gettop(L) >= 5 && Lua::IsListener(L, 5, info.event);
    // Adds the view to the display and pushes its proxy; a count of zero or less means nothing was
    // added.
    const int pushed = LuaLibDisplay::InsertAndPushObject(L, display, object, nullptr);
    if (pushed <= 0)
    {
        return KEL_LUA_RESULTS(0);
    }
    // The proxy's index is kept so that the stack can be cut back to it at the end.
    const int proxy = lua_gettop(L);
    if (hasListener)
    {
        LuaArgs::Warning(L,
                         "The 'listener' argument to native.%s( left, top, width, height [, listener] ) is "
                         "deprecated. Call the object method o:addEventListener( '%s', listener ) instead",
                         info.function, info.event);
        // Calls proxy:addEventListener(event, listener) just as a script would, passing the
        // deprecated listener along.
        lua_getfield(L, proxy, "addEventListener");
        lua_pushvalue(L, proxy);
        lua_pushstring(L, info.event);
        lua_pushvalue(L, 5);
        // On a nonzero result one value is popped, so the stack holds no leftovers from the failed
        // call.
        if (0 != LuaContext::DoCall(L, 3, 0))
        {
            lua_pop(L, 1);
        }
    }
    // The view is initialized only after its proxy exists and any listener has been attached.
    object->Initialize();
    // Drops anything left above the proxy so that it is the single result.
    lua_settop(L, proxy);
    return KEL_LUA_RESULTS(1);
}

static int newTextBox(lua_State* L) { return NewNativeObject(L, kTextBox); }
static int newTextField(lua_State* L) { return NewNativeObject(L, kTextField); }
static int newMapView(lua_State* L) { return NewNativeObject(L, kMapView); }
static int newWebView(lua_State* L) { return NewNativeObject(L, kWebView); }
static int newVideo(lua_State* L) { return NewNativeObject(L, kVideo); }

static int setKeyboardFocus(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    LuaArgs::Problem problem = LuaArgs::kFine;
    // Only a table can be a display object's proxy; any other argument counts as no object.
    DisplayObject* object = lua_istable(L, 1) ? LuaDisplayArgs::ToDisplayObject(L, 1, problem) : nullptr;
    PlatformDisplayObject* native = dynamic_cast<PlatformDisplayObject*>(object);
    // No object dismisses the keyboard; a display object that is no native
    // view cannot take it and changes nothing.
    if (!object || native)
    {
        Platform(L).SetKeyboardFocus(native);
    }
    return KEL_LUA_RESULTS(0);
}

// Application ----------------------------------------------------------------

static int requestExit(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    Platform(L).RequestSystem(L, "exitApplication", 0);
    return KEL_LUA_RESULTS(0);
}

// Fonts ----------------------------------------------------------------------

static int newFont(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    // Any number: one that is no size (below 1, NaN, too large) asks for
    // the standard size, as no size does.
    const lua_Number size = LUA_TNUMBER == lua_type(L, 2) ? lua_tonumber(L, 2) : 0;
    // Argument 1 names the font, and whatever PushFont pushes becomes the function's result.
    PlatformFont* font = LuaNativeFont::CreateFont(L, Platform(L), 1, float(size));
    return KEL_LUA_RESULTS(LuaNativeFont::PushFont(L, font));
}

static int getFontNames(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    lua_newtable(L);
    // The platform fills the new table and answers a count; fewer than one only warns, and the
    // table is still returned, possibly empty.
    if (Platform(L).GetFontNames(L, lua_gettop(L)) < 1)
    {
        LuaArgs::Warning(L, "No system fonts found");
    }
    return KEL_LUA_RESULTS(1);
}

// Properties and popups ------------------------------------------------------

static const char* CheckKey(lua_State* L)
{
    // Only a true string passes, so a number key is refused rather than converted.
    if (LUA_TSTRING != lua_type(L, 1))
    {
        LuaArgs::ArgError(L, 1, "no string key provided");
    }
    return lua_tostring(L, 1);
}

static int setProperty(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    const char* key = CheckKey(L);
    // nil counts as a value; only an argument that is missing altogether is refused.
    if (lua_isnone(L, 2))
    {
        LuaArgs::ArgError(L, 2, "no value provided");
    }
    Platform(L).SetNativeProperty(L, key, 2);
    return KEL_LUA_RESULTS(0);
}

static int getProperty(lua_State* L)
{
    // The platform pushes the value itself, and its answer is the number of results.
    const char* key = CheckKey(L);
    return Platform(L).GetNativeProperty(L, key);
}

static int canShowPopup(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    // A name that is no string answers false without asking the platform.
    lua_pushboolean(L, LUA_TSTRING == lua_type(L, 1) && Platform(L).CanShowPopup(lua_tostring(L, 1)));
    return KEL_LUA_RESULTS(1);
}

static int showPopup(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    if (LUA_TSTRING != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "native.showPopup() bad argument #1 (expected string name of the popup but got %s)",
                           luaL_typename(L, 1));
        lua_pushboolean(L, 0);
        return KEL_LUA_RESULTS(1);
    }
    // 0 tells the platform there are no options; otherwise it holds the stack index of the table.
    int options = 0;
    if (!lua_isnoneornil(L, 2))
    {
        if (!lua_istable(L, 2))
        {
            LuaArgs::ErrorLine(L, "native.showPopup() bad argument #2 (expected table but got %s)",
                               luaL_typename(L, 2));
            lua_pushboolean(L, 0);
            return KEL_LUA_RESULTS(1);
        }
        options = 2;
    }
    const char* name = lua_tostring(L, 1);
    // name points into argument 1, which stays on the stack for the whole call.
    const bool shown = Platform(L).ShowPopup(L, name, options);
    if (!shown)
    {
        LuaArgs::ErrorLine(L, "native.showPopup() does not support %s popups on this device", name);
    }
    lua_pushboolean(L, shown);
    return KEL_LUA_RESULTS(1);
}

static int hidePopup(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    if (LUA_TSTRING != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "native.hidePopup() bad argument #1 (expected string name of the popup but got %s)",
                           luaL_typename(L, 1));
        return KEL_LUA_RESULTS(0);
    }
    // A false answer only logs a line; the function returns nothing either way.
    if (!Platform(L).HidePopup(lua_tostring(L, 1)))
    {
        LuaArgs::ErrorLine(L, "native.hidePopup() does not support %s popups on this device", lua_tostring(L, 1));
    }
    return KEL_LUA_RESULTS(0);
}

static int setSync(lua_State* L)
{
    // The platform reads its own arguments, and its answer is the number of results.
    return Platform(L).SetSync(L);
}

static int getSync(lua_State* L)
{
    return Platform(L).GetSync(L);
}

// Opening --------------------------------------------------------------------

int LuaLibNative::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "showAlert", KEL_LUA_CHECKED(showAlert) },
        { "cancelAlert", KEL_LUA_CHECKED(cancelAlert) },
        { "setActivityIndicator", KEL_LUA_CHECKED(setActivityIndicator) },
        { "showWebPopup", KEL_LUA_CHECKED(showWebPopup) },
        { "cancelWebPopup", KEL_LUA_CHECKED(cancelWebPopup) },
        { "newTextBox", KEL_LUA_CHECKED(newTextBox) },
        { "newTextField", KEL_LUA_CHECKED(newTextField) },
        { "newMapView", KEL_LUA_CHECKED(newMapView) },
        { "newWebView", KEL_LUA_CHECKED(newWebView) },
        { "newVideo", KEL_LUA_CHECKED(newVideo) },
        { "requestExit", KEL_LUA_CHECKED(requestExit) },
        { "newFont", KEL_LUA_CHECKED(newFont) },
        { "getFontNames", KEL_LUA_CHECKED(getFontNames) },
        { "setKeyboardFocus", KEL_LUA_CHECKED(setKeyboardFocus) },
        { "setProperty", KEL_LUA_CHECKED(setProperty) },
        { "getProperty", KEL_LUA_CHECKED(getProperty) },
        { "canShowPopup", KEL_LUA_CHECKED(canShowPopup) },
        { "showPopup", KEL_LUA_CHECKED(showPopup) },
        { "hidePopup", KEL_LUA_CHECKED(hidePopup) },
        { "setSync", KEL_LUA_CHECKED(setSync) },
        { "getSync", KEL_LUA_CHECKED(getSync) },
        { nullptr, nullptr },
    };
    // luaL_register leaves the native table on the stack, so the two font tokens are set into it
    // before it is popped.
    luaL_register(L, "native", kFunctions);
    // The fields hold light userdata tokens from LuaNativeFont rather than font objects.
    lua_pushlightuserdata(L, LuaNativeFont::SystemFontToken(MPlatform::kSystemFont));
    lua_setfield(L, -2, "systemFont");
    lua_pushlightuserdata(L, LuaNativeFont::SystemFontToken(MPlatform::kSystemFontBold));
    lua_setfield(L, -2, "systemFontBold");
    lua_pop(L, 1);
    LuaNativeFont::RegisterMetatable(L);
    // Creates the alert metatable in the registry, where showAlert and ToAlertSlot look it up by
    // name; the pop removes the copy that luaL_newmetatable pushes.
    luaL_newmetatable(L, kAlertMetatableName);
    lua_pop(L, 1);
    return 0;
}

} // namespace Kel
