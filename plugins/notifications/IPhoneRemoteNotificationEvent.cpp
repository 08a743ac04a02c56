/*
 * Turns a remote notification's user info into a Lua event table. Push picks the part holding the
 * display fields ("notification", then "aps", then the whole payload). It reads them in the
 * messaging service's shape or the system's own, adds the "custom" data and attaches the full
 * payload as indented JSON. In the service's shape, SenderEntries gathers the payload's
 * non-service entries as the custom data, in a dictionary Push must release.
 */
#include "IPhoneRemoteNotificationEvent.h"

#include "PluginInterface/ZolvinValueJSON.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zolvin {

namespace {

bool HasPrefix(const char* text, const char* prefix)
{
    // Compares just the prefix's length, so text longer than the prefix still matches; an empty
    // prefix matches everything.
    return 0 == strncmp(text, prefix, strlen(prefix));
}

// The entries of the payload that are the sender's own: none of the
// service's keys or prefixes. Null when there are none.
ZolvinValue SenderEntries(ZolvinValue userInfo)
{
    static const char* const kServiceKeys[] = { "collapse_key", "notification", "from", "aps" };
    ZolvinValue extras = nullptr;
    const size_t n = ZolvinValueGetCount(userInfo);
    for (size_t i = 0; i < n; ++i)
    {
        ZolvinValue key = ZolvinValueDictionaryKeyAt(userInfo, i);
        // Keys that are not strings are never service keys and are always kept.
        if (kZolvinValueString == ZolvinValueGetKind(key))
        {
            const char* name = ZolvinValueGetString(key, nullptr);
            bool service = HasPrefix(name, "google.") || HasPrefix(name, "gcm.");
            for (const char* k : kServiceKeys)
            {
                service = service || 0 == strcmp(name, k);
            }
            if (service)
            {
                continue;
            }
        }
        // Created only on the first kept entry, so a payload of service keys alone returns null.
        // E.g. {"aps": ..., "gcm.message_id": "1", "score": 5} gives {"score": 5}.
        if (!extras)
        {
            extras = ZolvinValueNewDictionary();
        }
        ZolvinValueDictionarySet(extras, key, ZolvinValueDictionaryValueAt(userInfo, i));
    }
    return extras;
}

} // anonymous namespace

void IPhoneRemoteNotificationEvent::SetBadge(lua_State* L, ZolvinValue part)
{
    ZolvinValue badge = ZolvinValueDictionaryGetString(part, "badge");
    if (kZolvinValueNumber == ZolvinValueGetKind(badge))
    {
        const double n = ZolvinValueGetNumber(badge);
        // Non-finite numbers give 0; others are cut toward zero, e.g. 4.9 gives 4.
        lua_pushinteger(L, std::isfinite(n) ? (lua_Integer)std::trunc(n) : 0);
    }
    else if (kZolvinValueString == ZolvinValueGetKind(badge))
    {
        // Text that is not a base-10 number gives 0; "12abc" gives 12.
        lua_pushinteger(L, (lua_Integer)strtol(ZolvinValueGetString(badge, nullptr), nullptr, 10));
    }
    else
    {
        // Returns before lua_setfield because nothing was pushed; setting would pop the event
        // table itself.
        return;
    }
    lua_setfield(L, -2, "badge");
}

int IPhoneRemoteNotificationEvent::Push(lua_State* L) const
{
    NotificationEvent::Push(L);
    ZolvinValue u = Object();
    ZolvinValue d = ZolvinValueDictionaryGetString(u, "notification");
    // The service's shape is chosen even when only "gcm.message_id" is present, in which case the
    // fields come from "aps" or the payload root.
    const bool serviceShape = d || ZolvinValueDictionaryGetString(u, "gcm.message_id");
    if (!d)
    {
        d = ZolvinValueDictionaryGetString(u, "aps");
    }
    if (!d)
    {
        d = u;
    }

    ZolvinValue customSource = u;
    ZolvinValue extras = nullptr;
    if (serviceShape)
    {
        // The service's "body" wins over "alert" when both are present.
        CopyField(L, d, ZolvinValueDictionaryGetString(d, "body") ? "body" : "alert", "alert");
        CopyField(L, d, "title", "title");
        CopyField(L, d, "action-loc-key", "action");
        CopyField(L, d, "launch-image", "launchImage");
        SetBadge(L, d);
        CopyField(L, d, "sound", "sound");
        extras = SenderEntries(u);
        if (extras)
        {
            // A temporary {"custom": extras} lets the lookup below find the sender's entries by
            // the same key as a payload's own "custom".
            customSource = ZolvinValueNewDictionary();
            ZolvinValueDictionarySetString(customSource, "custom", extras);
        }
    }
    else
    {
        ZolvinValue a = ZolvinValueDictionaryGetString(d, "alert");
        if (kZolvinValueDictionary == ZolvinValueGetKind(a))
        {
            CopyField(L, a, "body", "alert");
            CopyField(L, a, "action-loc-key", "action");
            CopyField(L, a, "launch-image", "launchImage");
        }
        else if (a)
        {
            CopyField(L, d, "alert", "alert");
        }
        SetBadge(L, d);
        CopyField(L, d, "sound", "sound");
    }

    ZolvinValue custom = ZolvinValueDictionaryGetString(customSource, "custom");
    // When neither has "custom", the display part's own "custom" is tried.
    SetValueField(L, custom ? custom : ZolvinValueDictionaryGetString(d, "custom"), "custom");
    if (extras)
    {
        // Both were created in this call: the wrapper here, the extras by SenderEntries.
        ZolvinValueRelease(customSource);
        ZolvinValueRelease(extras);
    }

    std::string payload;
    // The field is left out when the payload cannot be written as JSON.
    if (Kel::ZolvinValueJSON::Write(u, Kel::ZolvinValueJSON::kIndented, payload))
    {
        lua_pushlstring(L, payload.data(), payload.size());
        lua_setfield(L, -2, "iosPayload");
    }
    return 1;
}

} // namespace Zolvin
