/*
 * Keeps the process's one attribution delegate and delivers what the client reports as
 * "analyticsRequest" events. Each report becomes a dictionary; DispatchLuaEvent queues it on the
 * attribution client's main queue, and the queued call copies its entries into a Lua event with
 * provider "appsflyer" for the attached listener. Attach, Detach and the queued calls share the
 * listener fields and the generation counter, so events queued before a Detach find a different
 * generation and are dropped.
 */
#include "AppsFlyerDelegate.h"

#include "MAttributionClient.h"
#include "PluginInterface/ZolvinValueJSON.h"

#include <cstring>
#include <string>

namespace Zolvin {

AppsFlyerDelegate& AppsFlyerDelegate::Shared()
{
    // Never freed: calls queued on the main queue point at it.
    static AppsFlyerDelegate* sShared = new AppsFlyerDelegate();
    return *sShared;
}

void AppsFlyerDelegate::Attach(lua_State* L, ZolvinLuaRef listener)
{
    fL = L;
    fListener = listener;
}

void AppsFlyerDelegate::Detach()
{
    // The reference is deleted only when both the state and the reference are known.
    if (fListener && fL)
    {
        ZolvinLuaDeleteRef(fL, fListener);
    }
    fListener = nullptr;
    fL = nullptr;
    ++fGeneration;
}

void AppsFlyerDelegate::DispatchLuaEvent(ZolvinValue dictionary)
{
    // Compared when the call runs; the dictionary is released there whether or not the event is
    // delivered.
    const uint64_t generation = fGeneration;
    MAttributionClient::Installed().Post([this, dictionary, generation]() {
        if (generation == fGeneration && fL && fListener)
        {
            lua_State* L = fL;
            ZolvinLuaNewEvent(L, "analyticsRequest");
            bool hasIsError = false;
            const size_t count = ZolvinValueGetCount(dictionary);
            for (size_t i = 0; i < count; ++i)
            {
                const char* key = ZolvinValueGetString(ZolvinValueDictionaryKeyAt(dictionary, i), nullptr);
                // Entries whose key is not text or whose value pushes nothing are skipped, and
                // isError counts as present only when its value was pushed.
                if (key && ZolvinLuaPushValue(L, ZolvinValueDictionaryValueAt(dictionary, i)) > 0)
                {
                    hasIsError = hasIsError || 0 == strcmp(key, ZolvinEventIsErrorKey());
                    lua_setfield(L, -2, key);
                }
            }
            // A dictionary with no pushed isError gets false, so every event carries the field.
            if (!hasIsError)
            {
                lua_pushboolean(L, 0);
                lua_setfield(L, -2, ZolvinEventIsErrorKey());
            }
            lua_pushstring(L, "appsflyer");
            lua_setfield(L, -2, ZolvinEventProviderKey());
            ZolvinLuaDispatchEvent(L, fListener, 0);
        }
        ZolvinValueRelease(dictionary);
    });
}

void AppsFlyerDelegate::ConversionDataReceived(ZolvinValue conversionData)
{
    std::string text;
    // conversionData is borrowed and is not released here.
    const bool written = Kel::ZolvinValueJSON::Write(conversionData, Kel::ZolvinValueJSON::kCompact, text);
    ZolvinValue event = ZolvinValueNewDictionary();
    auto set = [event](const char* key, ZolvinValue value) {
        ZolvinValueDictionarySetString(event, key, value);
        ZolvinValueRelease(value);
    };
    set(ZolvinEventPhaseKey(), ZolvinValueNewCString(written ? "received" : "failed"));
    set(ZolvinEventTypeKey(), ZolvinValueNewCString("attribution"));
    // On success data holds the JSON text and no isError is set, so the dispatch adds false.
    if (written)
    {
        set(ZolvinEventDataKey(), ZolvinValueNewString(text.data(), text.size()));
    }
    else
    {
        // What it holds, by its keys: its values are what JSON cannot hold.
        std::string description = "{";
        // Lists the keys only, with "?" for a key that is not text: for keys a and b the data
        // reads "Cannot convert to JSON: {a, b}".
        const size_t count = ZolvinValueGetCount(conversionData);
        for (size_t i = 0; i < count; ++i)
        {
            const char* key = ZolvinValueGetString(ZolvinValueDictionaryKeyAt(conversionData, i), nullptr);
            description += std::string(i ? ", " : "") + (key ? key : "?");
        }
        description += "}";
        ZolvinLog("AppsFlyer: attribution data cannot be converted to JSON object %s\n", description.c_str());
        set(ZolvinEventIsErrorKey(), ZolvinValueNewBoolean(1));
        set(ZolvinEventDataKey(), ZolvinValueNewCString(("Cannot convert to JSON: " + description).c_str()));
    }
    DispatchLuaEvent(event);
}

} // namespace Zolvin
