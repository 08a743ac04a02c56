/*
 * Builds the delegate list: the host's delegate first when given, then one new instance for each
 * name in the Info.plist array ZolvinDelegates that has a registered class; the instances it makes
 * are its own. Every message goes to the delegates in that order through ForEach, which walks a
 * copy of the list. For finishing the launch and opening a URL, the plugins are told first and the
 * host last, and only the host's answer is returned. Execute runs the launch-argument protocol on
 * the Lua stack, gathering one key and value per responding delegate into the runtime's
 * launch-arguments table.
 */
#include "platform/ios/ZolvinAppDelegate.h"

#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/kit/KitBundle.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

#include <cstring>
#include <string>

namespace Kel {

ZolvinAppDelegate::ZolvinAppDelegate(ZolvinDelegate* hostDelegate)
:   fHostDelegate(hostDelegate)
{
    if (hostDelegate)
    {
        fDelegates.push_back(hostDelegate);
    }
    for (const std::string& name : KitBundle::StringsOfArray(KitBundle::MainBundle().ObjectForInfoDictionaryKey("ZolvinDelegates")))
    {
        // Names without a class are skipped.
        if (ZolvinDelegate* d = ZolvinDelegate::Create(name.c_str()))
        {
            // fOwned frees the instance with this object; fDelegates holds the same pointer for
            // the walk.
            fOwned.emplace_back(d);
            fDelegates.push_back(d);
        }
    }
}

ZolvinAppDelegate::~ZolvinAppDelegate() = default;

bool ZolvinAppDelegate::HandlesUrl(const char* url)
{
    // The key may be absent or of another type; either way no URL is handled.
    plist_t types = KitBundle::MainBundle().ObjectForInfoDictionaryKey("CFBundleURLTypes");
    if (!url || !types || PLIST_ARRAY != plist_get_node_type(types))
    {
        return false;
    }
    const uint32_t n = plist_array_get_size(types);
    for (uint32_t i = 0; i < n; ++i)
    {
        plist_t type = plist_array_get_item(types, i);
        if (!type || PLIST_DICT != plist_get_node_type(type))
        {
            continue;
        }
        for (const std::string& scheme : KitBundle::StringsOfArray(plist_dict_get_item(type, "CFBundleURLSchemes")))
        {
            // A plain prefix test, as the schemes have always been matched.
            if (0 == strncmp(url, scheme.c_str(), scheme.size()))
            {
                return true;
            }
        }
    }
    return false;
}

template <typename F>
void ZolvinAppDelegate::ForEach(F f, bool skipHost)
{
    // A copy: a delegate's message cannot change the list under us.
    const std::vector<ZolvinDelegate*> delegates = fDelegates;
    for (ZolvinDelegate* d : delegates)
    {
        // With skipHost set, the host is left out so the caller can send it the message last by
        // itself.
        if (!(skipHost && d == fHostDelegate))
        {
            f(*d);
        }
    }
}

bool ZolvinAppDelegate::DidFinishLaunching(KitApplication& app)
{
    // The plugins' answers are ignored; the host is called afterwards and its answer alone is
    // returned.
    ForEach([&app](ZolvinDelegate& d) { d.DidFinishLaunching(app); }, true);
    // Without a host delegate, launching reports false.
    return fHostDelegate ? fHostDelegate->DidFinishLaunching(app) : false;
}

void ZolvinAppDelegate::WillResignActive(KitApplication& app)
{
    // Here and below the host is included, so it hears each message before the plugins do.
    ForEach([&app](ZolvinDelegate& d) { d.WillResignActive(app); });
}

void ZolvinAppDelegate::DidBecomeActive(KitApplication& app)
{
    ForEach([&app](ZolvinDelegate& d) { d.DidBecomeActive(app); });
}

void ZolvinAppDelegate::DidEnterBackground(KitApplication& app)
{
    ForEach([&app](ZolvinDelegate& d) { d.DidEnterBackground(app); });
}

void ZolvinAppDelegate::WillEnterForeground(KitApplication& app)
{
    ForEach([&app](ZolvinDelegate& d) { d.WillEnterForeground(app); });
}

void ZolvinAppDelegate::WillTerminate(KitApplication& app)
{
    ForEach([&app](ZolvinDelegate& d) { d.WillTerminate(app); });
}

void ZolvinAppDelegate::DidReceiveMemoryWarning(KitApplication& app)
{
    ForEach([&app](ZolvinDelegate& d) { d.DidReceiveMemoryWarning(app); });
}

bool ZolvinAppDelegate::OpenURL(const char* url)
{
    // As with launching, the plugins see the URL first, and only the host's answer decides the
    // result.
    ForEach([url](ZolvinDelegate& d) { d.OpenURL(url); }, true);
    return fHostDelegate ? fHostDelegate->OpenURL(url) : false;
}

bool ZolvinAppDelegate::ContinueUserActivity(KitApplication& app, const std::string& url)
{
    bool taken = false;
    // The delegate's call comes before the ||, so every delegate is asked even after one has taken
    // the activity.
    ForEach([&](ZolvinDelegate& d) { taken = d.ContinueUserActivity(app, url) || taken; });
    return taken;
}

void ZolvinAppDelegate::DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification)
{
    ForEach([&](ZolvinDelegate& d) { d.DidReceiveLocalNotification(app, notification); });
}

void ZolvinAppDelegate::DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                                     std::function<void(int)> completion)
{
    // Every delegate receives the same completion.
    ForEach([&](ZolvinDelegate& d) { d.DidReceiveRemoteNotification(app, userInfo, completion); });
}

void ZolvinAppDelegate::DidRegisterForRemoteNotifications(KitApplication& app, const std::string& deviceToken)
{
    ForEach([&](ZolvinDelegate& d) { d.DidRegisterForRemoteNotifications(app, deviceToken); });
}

void ZolvinAppDelegate::DidFailToRegisterForRemoteNotifications(KitApplication& app, const std::string& error)
{
    ForEach([&](ZolvinDelegate& d) { d.DidFailToRegisterForRemoteNotifications(app, error); });
}

void ZolvinAppDelegate::WillLoadMain(ZolvinRuntime& runtime)
{
    ForEach([&runtime](ZolvinDelegate& d) { d.WillLoadMain(runtime); });
}

void ZolvinAppDelegate::DidLoadMain(ZolvinRuntime& runtime)
{
    ForEach([&runtime](ZolvinDelegate& d) { d.DidLoadMain(runtime); });
}

int ZolvinAppDelegate::Execute(ZolvinRuntime& context, const char* command, const void* param)
{
    // Any other command does nothing and answers 0.
    if (!command || 0 != strcmp(command, "pushLaunchArgs"))
    {
        return 0;
    }
    const LaunchArgs* args = static_cast<const LaunchArgs*>(param);
    Runtime* runtime = args ? args->runtime : nullptr;
    lua_State* L = context.L();
    // Both the runtime and a Lua state are required, because the table lives in that state.
    if (!runtime || !L)
    {
        return 0;
    }
    ForEach([&](ZolvinDelegate& d) {
        // Skips this object if it is in the list, and any delegate that does not handle Execute.
        if (&d == this || !d.RespondsToExecute())
        {
            return;
        }
        // The stack top is saved here so that every path through the steps below ends at the same
        // depth.
        const int top = lua_gettop(L);
        // The key counts only if at least one value was pushed and the top of the stack is a
        // string.
        if (d.Execute(context, "pushLaunchArgKey", nullptr) >= 1 && LUA_TSTRING == lua_type(L, -1))
        {
            // Copied out before the stack changes, because the Lua string would be lost once the
            // stack is reset.
            const std::string key = lua_tostring(L, -1);
            if (d.Execute(context, "pushLaunchArgValue", args->launchOptions) >= 1)
            {
                // Stack is key, value, table; inserting moves the table under the value, and
                // setfield stores the value under key in the table and pops it.
                runtime->PushLaunchArgs(L, true);
                if (lua_istable(L, -1))
                {
                    lua_insert(L, -2);
                    lua_setfield(L, -2, key.c_str());
                }
            }
        }
        // Drops the key, the table and anything else the delegate pushed.
        lua_settop(L, top);
    });
    return 0;
}

} // namespace Kel
