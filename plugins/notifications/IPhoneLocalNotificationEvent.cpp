/*
 * Builds local notifications from the Lua arguments of scheduleNotification and turns a delivered
 * local notification back into a Lua event table. CreateAndSchedule gets seconds since 1970 from
 * FireDate, which accepts seconds from now or a date table converted by SecondsOfUTCDate. It fills
 * a dictionary under MNotificationsClient's keys through ReadOptions and hands it to the installed
 * client after registering badge, sound and alert types. Push reads the same keys back out of the
 * event's object into Lua fields. The helpers leave the Lua stack as they found it.
 */
#include "IPhoneLocalNotificationEvent.h"

#include "MNotificationsClient.h"

#include "PluginInterface/ZolvinLuaText.h"

#include <cmath>
#include <ctime>
#include <string>
#include <sys/time.h>

namespace Zolvin {

namespace {

// An integer field of the date table: a number, or a string that converts
// to one, cut toward zero. Values no 32-bit integer holds (and NaN) count
// as absent.
bool IntegerField(lua_State* L, int table, const char* name, int64_t& out)
{
    // On failure out is left as it was, so the caller's defaults stand; e.g. a "day" of 3.9 gives
    // 3, a "day" of "x" keeps today's day.
    lua_getfield(L, table, name);
    const bool numeric = lua_isnumber(L, -1);
    const lua_Number n = numeric ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (!numeric || !(n > -2147483649.0 && n < 2147483648.0))
    {
        return false;
    }
    out = (int64_t)std::trunc(n);
    return true;
}

void SetString(ZolvinValue dictionary, const char* key, const std::string& text)
{
    // The dictionary receives the value, and this function releases its own reference.
    ZolvinValue value = ZolvinValueNewString(text.data(), text.size());
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

void SetNumber(ZolvinValue dictionary, const char* key, double number)
{
    ZolvinValue value = ZolvinValueNewNumber(number);
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

// The text field of the table at index, when it is a string or a number.
void CopyOption(lua_State* L, int table, const char* field, ZolvinValue notification, const char* key)
{
    lua_getfield(L, table, field);
    std::string text;
    if (Kel::ZolvinLuaText::Read(L, -1, text))
    {
        SetString(notification, key, text);
    }
    lua_pop(L, 1);
}

} // anonymous namespace

int IPhoneLocalNotificationEvent::Push(lua_State* L) const
{
    NotificationEvent::Push(L);
    ZolvinValue n = Object();
    CopyField(L, n, MNotificationsClient::kAlertTitleKey, "title");
    CopyField(L, n, MNotificationsClient::kAlertBodyKey, "alert");
    CopyField(L, n, MNotificationsClient::kAlertActionKey, "action");
    CopyField(L, n, MNotificationsClient::kAlertLaunchImageKey, "launchImage");
    CopyField(L, n, MNotificationsClient::kSoundNameKey, "sound");
    // A missing badge entry is read as a number through ZolvinValueGetNumber and cast to an
    // integer before it becomes the "badge" field of the value the base Push left on the stack.
    lua_pushinteger(L, (lua_Integer)ZolvinValueGetNumber(ZolvinValueDictionaryGetString(n, MNotificationsClient::kBadgeKey)));
    lua_setfield(L, -2, "badge");
    SetValueField(L, ZolvinValueDictionaryGetString(n, MNotificationsClient::kUserInfoKey), "custom");
    return 1;
}

double IPhoneLocalNotificationEvent::SecondsOfUTCDate(int64_t year, int64_t month, int64_t day, int64_t hour,
                                                      int64_t minute, int64_t second)
{
    // Days from 1970-01-01 to the first of the month (the civil calendar's
    // days, counted in 400-year eras), then the rest as plain units.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    // Floor division for negative years: y = -1 gives (-400) / 400 = -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Days before the month in a March-based year: March 0, April (153 + 2) / 5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 years. For 1970-01-01: y 1969, era 4, yearOfEra 369,
    // dayOfYear 306, dayOfEra 135080, and 584388 + 135080 - 719468 = 0. Out-of-range days count
    // on, e.g. day 32 of January lands on February 1.
    const int64_t days = era * 146097 + dayOfEra - 719468 + (day - 1);
    return (double)days * 86400.0 + (double)hour * 3600.0 + (double)minute * 60.0 + (double)second;
}

double IPhoneLocalNotificationEvent::FireDate(lua_State* L, int index)
{
    if (lua_istable(L, index))
    {
        // The current date in the device's own time zone, for the fields
        // the table leaves out.
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        // Year and day default to today's local values, while hour, minute and second default to
        // 0; the result is still read as UTC.
        int64_t year = local.tm_year + 1900, month = 0, day = local.tm_mday;
        int64_t hour = 0, minute = 0, second = 0;
        IntegerField(L, index, "year", year);
        // The month must be 1 to 12 for the day-of-year formula, so any other value, like a
        // missing one, becomes the current month.
        if (!IntegerField(L, index, "month", month) || month < 1 || month > 12)
        {
            month = local.tm_mon + 1;
        }
        IntegerField(L, index, "day", day);
        IntegerField(L, index, "hour", hour);
        IntegerField(L, index, "min", minute);
        IntegerField(L, index, "sec", second);
        return SecondsOfUTCDate(year, month, day, hour, minute, second);
    }
    if (LUA_TNUMBER == lua_type(L, index))
    {
        const lua_Number seconds = lua_tonumber(L, index);
        // luaL_argerror raises a Lua error and does not return.
        if (!std::isfinite(seconds))
        {
            // No date is that far from now: refused, saying why (its sign
            // as Lua shows it; a NaN has none that matters).
            luaL_argerror(L, index, std::isnan(seconds) ? "number is not a valid time (nan)"
                                    : seconds > 0       ? "number is not a valid time (inf)"
                                                        : "number is not a valid time (-inf)");
        }
        struct timeval now = {};
        gettimeofday(&now, nullptr);
        // Relative seconds are added to the current time with microseconds, e.g. 60 fires a minute
        // from now.
        return (double)now.tv_sec + now.tv_usec * 1e-6 + seconds;
    }
    // luaL_typerror raises, so the return is never reached; it only gives the function a value on
    // every path.
    luaL_typerror(L, index, "number or table");
    return 0.0;
}

void IPhoneLocalNotificationEvent::ReadOptions(lua_State* L, int index, ZolvinValue notification)
{
    lua_getfield(L, index, "alert");
    std::string text;
    // A string or number alert is the body; a table supplies title, body, action and launch image
    // separately; anything else sets none of them.
    if (Kel::ZolvinLuaText::Read(L, -1, text))
    {
        SetString(notification, MNotificationsClient::kAlertBodyKey, text);
    }
    else if (lua_istable(L, -1))
    {
        const int alert = lua_gettop(L);
        CopyOption(L, alert, "title", notification, MNotificationsClient::kAlertTitleKey);
        CopyOption(L, alert, "body", notification, MNotificationsClient::kAlertBodyKey);
        CopyOption(L, alert, "action", notification, MNotificationsClient::kAlertActionKey);
        CopyOption(L, alert, "launchImage", notification, MNotificationsClient::kAlertLaunchImageKey);
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "badge");
    // A missing or non-numeric badge becomes 0, as does NaN, since it fails both comparisons. E.g.
    // 3.7 gives 3, -2.5 gives -2.
    const lua_Number badge = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    // Toward zero; what no integer badge can show is none.
    SetNumber(notification, MNotificationsClient::kBadgeKey,
              badge > -2147483649.0 && badge < 2147483648.0 ? std::trunc(badge) : 0.0);

    CopyOption(L, index, "sound", notification, MNotificationsClient::kSoundNameKey);

    lua_getfield(L, index, "custom");
    if (lua_istable(L, -1))
    {
        // Only a table becomes user info; when it cannot be converted, the notification simply has
        // none.
        if (ZolvinValue custom = ZolvinLuaCreateDictionary(L, lua_gettop(L)))
        {
            ZolvinValueDictionarySetString(notification, MNotificationsClient::kUserInfoKey, custom);
            ZolvinValueRelease(custom);
        }
    }
    lua_pop(L, 1);
}

ZolvinValue IPhoneLocalNotificationEvent::CreateAndSchedule(lua_State* L, int index)
{
    index = ZolvinLuaNormalize(L, index);
    const double fireDate = FireDate(L, index);
    ZolvinValue notification = ZolvinValueNewDictionary();
    SetNumber(notification, MNotificationsClient::kFireDateKey, fireDate);
    // The badge is 0 unless ReadOptions overwrites it, so every notification carries the key even
    // without options.
    SetNumber(notification, MNotificationsClient::kBadgeKey, 0.0);
    if (lua_istable(L, index + 1))
    {
        ReadOptions(L, index + 1, notification);
    }
    MNotificationsClient& client = MNotificationsClient::Installed();
    // The three bits combine to 7.
    client.RegisterUserNotificationSettings(MNotificationsClient::kBadge | MNotificationsClient::kSound
                                            | MNotificationsClient::kAlert);
    client.ScheduleLocalNotification(notification);
    ZolvinLog("we have a notification\n");
    // The caller gets the notification's own reference; the client keeps its own, as
    // MNotificationsClient describes.
    return notification;
}

} // namespace Zolvin
