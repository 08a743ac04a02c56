// The preference functions of the `system` library: argument checks, the
// read-only categories "locale" and "ui" answered by the engine, the
// conversion of Lua values to preference values and back, and every message.
// The storage is the platform's.
#include "Platform/LuaLibSystem.h"

#include "Core/String.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "PlatformInterface/MPlatform.h"
#include "PlatformInterface/PreferenceCollection.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <vector>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// Prefixes for the messages of the reading, writing and deleting functions; SetPreference and
// DeletePreference spell their names inside their own messages.
const char kGetPreference[] = "system.getPreference()";
const char kSetPreferences[] = "system.setPreferences()";
const char kDeletePreferences[] = "system.deletePreferences()";

// A real, non-empty string (a number does not count); its length in length.
const char* NonEmptyString(lua_State* L, int index, size_t& length)
{
    // Zeroed first so callers can rely on length even when no string is found.
    length = 0;
    // Checks lua_type rather than lua_isstring, so a number argument, which lua_tolstring would
    // convert in place on the stack, is refused here.
    if (LUA_TSTRING != lua_type(L, index))
    {
        return nullptr;
    }
    const char* text = lua_tolstring(L, index, &length);
    // An empty string counts as absent, so callers give the same error for "" as for nil.
    return length > 0 ? text : nullptr;
}

bool IsReadOnlyCategory(const char* category)
{
    // These two categories are answered by the engine through LocaleFact and are never written to
    // or deleted from the platform's store.
    return 0 == strcmp(category, "locale") || 0 == strcmp(category, "ui");
}

// The kind of GetPreferredLanguage that answers a locale fact, or -1.
int LocaleFact(const char* category, const char* key)
{
    // Only these pairs map to a kind: ("locale","country") gives kLocaleCountry, ("ui","language")
    // gives kUILanguage. Pairs such as ("ui","country") or ("locale","other") give -1, and
    // GetPreference then asks the platform's store.
    if (0 == strcmp(category, "locale"))
    {
        if (0 == strcmp(key, "identifier"))
        {
            return MPlatform::kLocaleIdentifier;
        }
        if (0 == strcmp(key, "language"))
        {
            return MPlatform::kLocaleLanguage;
        }
        if (0 == strcmp(key, "country"))
        {
            return MPlatform::kLocaleCountry;
        }
    }
    else if (0 == strcmp(category, "ui") && 0 == strcmp(key, "language"))
    {
        return MPlatform::kUILanguage;
    }
    return -1;
}

// The category argument of the writing functions; null after its error.
const char* WritableCategory(lua_State* L, const char* function, const char* verb)
{
    size_t length = 0;
    // The category is always argument 1. The non-empty check runs first, so "" reports the
    // missing-name error rather than the read-only one.
    const char* category = NonEmptyString(L, 1, length);
    if (!category)
    {
        LuaArgs::ErrorLine(L, "%s - category name argument must be set to a non-empty string", function);
        return nullptr;
    }
    if (IsReadOnlyCategory(category))
    {
        // The verb fills the sentence, e.g. "Cannot write to category \"locale\". It is
        // read-only."
        LuaArgs::ErrorLine(L, "%s - Cannot %s category \"%s\". It is read-only.", function, verb, category);
        return nullptr;
    }
    return category;
}

// The platform's answer to a write or a delete: failures are errors,
// messages of a success warnings.
bool Report(lua_State* L, const char* function, const OperationResult& result)
{
    // A success with an empty message logs nothing. The returned flag mirrors the platform's
    // result, so the Lua caller gets false exactly when the store failed.
    if (result.HasFailed())
    {
        LuaArgs::ErrorLine(L, "%s - %s", function, result.GetMessage());
    }
    else if ('\0' != result.GetMessage()[0])
    {
        LuaArgs::Warning(L, "%s - %s", function, result.GetMessage());
    }
    return result.HasSucceeded();
}

void PushValue(lua_State* L, const PreferenceValue& value)
{
    // Booleans and doubles are pushed as themselves. Every other type goes through ToString, and a
    // null text becomes "", so exactly one value is always pushed.
    switch (value.GetType())
    {
        case PreferenceValue::kTypeBoolean:
            lua_pushboolean(L, value.ToBoolean().GetValue());
            break;
        case PreferenceValue::kTypeFloatDouble:
            lua_pushnumber(L, value.ToFloatDouble().GetValue());
            break;
        default:
        {
            const SharedPtr<std::string> text = value.ToString().GetValue();
            if (text.NotNull())
            {
                lua_pushlstring(L, text->data(), text->size());
            }
            else
            {
                lua_pushliteral(L, "");
            }
            break;
        }
    }
}

} // anonymous namespace

ValueResult<PreferenceValue> LuaLibSystem::ToPreferenceValue(lua_State* L, int index)
{
    typedef ValueResult<PreferenceValue> Result;
    // Checked before any Lua call touches the state.
    if (!L)
    {
        return Result::FailedWith("Lua state pointer is null.");
    }
    switch (lua_type(L, index))
    {
        case LUA_TBOOLEAN:
            return Result::SucceededWith(PreferenceValue(0 != lua_toboolean(L, index)));
        case LUA_TNUMBER:
            return Result::SucceededWith(PreferenceValue(double(lua_tonumber(L, index))));
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* bytes = lua_tolstring(L, index, &length);
            // The length from lua_tolstring keeps zero bytes inside the string, so the copy holds
            // every byte.
            return Result::SucceededWith(PreferenceValue(SharedPtr<std::string>(new std::string(bytes, length))));
        }
        case LUA_TNIL:
            return Result::FailedWith("You cannot store nil to a preference.");
        case LUA_TLIGHTUSERDATA:
        case LUA_TUSERDATA:
            return Result::FailedWith("You cannot store Lua \"user data\" to a preference.");
        case LUA_TTABLE:
            return Result::FailedWith("You cannot store a Lua table to a preference.");
        case LUA_TFUNCTION:
            return Result::FailedWith("You cannot store a Lua function to a preference.");
        case LUA_TTHREAD:
            return Result::FailedWith("You cannot store a Lua thread to a preference.");
        case LUA_TNONE:
            // LUA_TNONE means the index is past the top of the stack.
            return Result::FailedWith("Invalid Lua stack index.");
        default:
            return Result::FailedWith("Unknown Lua value type cannot be stored to a preference.");
    }
}

int LuaLibSystem::GetPreference(lua_State* L)
{
    // Fetched first but checked only after the arguments, so argument errors are still reported
    // without a platform; with no platform the answer is a silent nil.
    const MPlatform* platform = LuaContext::GetPlatform(L);
    size_t categoryLength = 0;
    size_t keyLength = 0;
    const char* category = NonEmptyString(L, 1, categoryLength);
    if (!category)
    {
        LuaArgs::ErrorLine(L, "%s - category name argument must be set to a non-empty string", kGetPreference);
        lua_pushnil(L);
        return 1;
    }
    const char* key = NonEmptyString(L, 2, keyLength);
    if (!key)
    {
        LuaArgs::ErrorLine(L, "%s - key name argument must be set to a non-empty string", kGetPreference);
        lua_pushnil(L);
        return 1;
    }

    // Argument 3 defaults to "string" when it is absent or nil; "string" itself keeps this
    // default, and any other name is an error.
    int requested = PreferenceValue::kTypeString;
    const int typeArgument = lua_type(L, 3);
    if (LUA_TSTRING == typeArgument)
    {
        const char* name = lua_tostring(L, 3);
        if (0 == strcmp(name, "boolean"))
        {
            requested = PreferenceValue::kTypeBoolean;
        }
        else if (0 == strcmp(name, "number"))
        {
            requested = PreferenceValue::kTypeFloatDouble;
        }
        else if (0 != strcmp(name, "string"))
        {
            LuaArgs::ErrorLine(L, "%s argument 3 was set to unknown/unsupported value type name '%s'.",
                               kGetPreference, name);
            lua_pushnil(L);
            return 1;
        }
    }
    else if (LUA_TNONE != typeArgument && LUA_TNIL != typeArgument)
    {
        LuaArgs::ErrorLine(L, "%s argument 3 must be set to a string", kGetPreference);
        lua_pushnil(L);
        return 1;
    }
    if (!platform)
    {
        lua_pushnil(L);
        return 1;
    }

    // Names are C strings: one with a zero byte names no stored preference.
    const bool nameHasZero = strlen(category) != categoryLength || strlen(key) != keyLength;
    // Starts as not-found, so a name with a zero byte falls through to a silent nil:
    // WasValueNotFound suppresses the message below.
    Preference::ReadValueResult read = Preference::ReadValueResult::kValueNotFound;
    const int fact = LocaleFact(category, key);
    if (nameHasZero)
    {
        // not found
    }
    else if (fact >= 0)
    {
        String text(LuaContext::GetAllocator(L));
        platform->GetPreferredLanguage(fact, text);
        // An empty answer from the platform for a locale fact is treated as not found.
        if (!text.IsEmpty())
        {
            read = Preference::ReadValueResult::SucceededWith(PreferenceValue(text.GetString()));
        }
    }
    else
    {
        read = platform->GetPreference(category, key);
    }
    // A missing preference answers nil without a message; only other failures are logged.
    if (read.HasFailed())
    {
        if (!read.WasValueNotFound())
        {
            LuaArgs::ErrorLine(L, "%s - %s", kGetPreference, read.GetMessage());
        }
        lua_pushnil(L);
        return 1;
    }

    const PreferenceValue& value = read.GetValue();
    ValueResult<PreferenceValue> converted = ValueResult<PreferenceValue>::SucceededWith(value);
    // Only a stored non-string value that is asked for as a string takes this path; e.g. a stored
    // number read with no type argument comes back as text.
    if (PreferenceValue::kTypeString == requested && PreferenceValue::kTypeString != value.GetType())
    {
        // Numbers read as text in the process's current locale.
        const char* localeName = setlocale(LC_ALL, nullptr);
        // setlocale with a null name only queries the current locale and changes nothing; an
        // unnamed or empty locale falls back to ToString's default formatting.
        const ValueResult<SharedPtr<std::string>> text =
            localeName && *localeName ? value.ToString(PreferenceValue::LocaleNamed(localeName)) : value.ToString();
        converted = text.HasSucceeded()
                        ? ValueResult<PreferenceValue>::SucceededWith(PreferenceValue(text.GetValue()))
                        : ValueResult<PreferenceValue>::FailedWith(text.GetMessageAsSharedPointer());
    }
    else
    {
        // Every other request, including string to string or a stored string asked for as a
        // number, goes through ToValueType; its failure message is logged and nil answered.
        converted = value.ToValueType(requested);
    }
    if (converted.HasFailed())
    {
        LuaArgs::ErrorLine(L, "%s - %s", kGetPreference, converted.GetMessage());
        lua_pushnil(L);
        return 1;
    }
    PushValue(L, converted.GetValue());
    return 1;
}

int LuaLibSystem::SetPreferences(lua_State* L)
{
    const char* category = WritableCategory(L, kSetPreferences, "write to");
    if (!category)
    {
        // Any argument error answers false, after WritableCategory has already logged it.
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!lua_istable(L, 2))
    {
        LuaArgs::ErrorLine(L, "%s argument 2 must be set to a preference table", kSetPreferences);
        lua_pushboolean(L, 0);
        return 1;
    }

    PreferenceCollection collection;
    // lua_next needs a nil key to start; each pass pops only the value so the key stays for the
    // next step.
    lua_pushnil(L);
    while (lua_next(L, 2))
    {
        size_t length = 0;
        const char* key = NonEmptyString(L, -2, length); // numeric keys are skipped, never converted
        if (key)
        {
            const ValueResult<PreferenceValue> value = ToPreferenceValue(L, -1);
            // strlen shorter than the Lua length means a zero byte inside the name.
            if (strlen(key) != length)
            {
                // The store keys by C string: "a\0b" would overwrite "a".
                LuaArgs::Warning(L, "%s - Cannot write to preference \"%s\". Its name holds a zero byte.",
                                 kSetPreferences, key);
            }
            else if (value.HasFailed())
            {
                // Unstorable values (nil, tables, functions, ...) are skipped with a warning; the
                // other entries are still written.
                LuaArgs::Warning(L, "%s - Cannot write to preference \"%s\". %s", kSetPreferences, key,
                                 value.GetMessage());
            }
            else
            {
                collection.Add(key, value.GetValue());
            }
        }
        lua_pop(L, 1);
    }
    // A table whose entries were all skipped counts as empty too: warning and false, without
    // calling the platform.
    if (0 == collection.GetCount())
    {
        LuaArgs::Warning(L, "%s was given an empty preference table", kSetPreferences);
        lua_pushboolean(L, 0);
        return 1;
    }
    const MPlatform* platform = LuaContext::GetPlatform(L);
    // The && skips Report when there is no platform, so the answer is false with no message.
    lua_pushboolean(L, platform && Report(L, kSetPreferences, platform->SetPreferences(category, collection)));
    return 1;
}

int LuaLibSystem::DeletePreferences(lua_State* L)
{
    const char* category = WritableCategory(L, kDeletePreferences, "delete from");
    if (!category)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!lua_istable(L, 2))
    {
        LuaArgs::ErrorLine(L, "%s argument 2 must be set to an array of preference key strings", kDeletePreferences);
        lua_pushboolean(L, 0);
        return 1;
    }

    // The texts stay alive in the table for the call.
    std::vector<const char*> names;
    // lua_objlen counts only the array part; the reserve is a hint, since the loop visits every
    // pair, including non-array keys.
    names.reserve(lua_objlen(L, 2));
    lua_pushnil(L);
    while (lua_next(L, 2))
    {
        size_t length = 0;
        const char* name = NonEmptyString(L, -1, length);
        // Names with a zero byte inside get the same warning as non-strings.
        if (name && strlen(name) == length)
        {
            names.push_back(name);
        }
        else
        {
            // The position shown is the numeric key, or 0 for a non-number key or one outside int
            // range; e.g. {"a", 5} warns about key[2].
            const lua_Number key = LUA_TNUMBER == lua_type(L, -2) ? lua_tonumber(L, -2) : 0;
            const int position = key >= lua_Number(INT_MIN) && key <= lua_Number(INT_MAX) ? int(key) : 0;
            LuaArgs::Warning(L, "%s - preference key[%d] must be set to a non-empty string", kDeletePreferences,
                             position);
        }
        lua_pop(L, 1);
    }
    // When every entry was rejected the platform is not called.
    if (names.empty())
    {
        LuaArgs::Warning(L, "%s was given an empty preference name array", kDeletePreferences);
        lua_pushboolean(L, 0);
        return 1;
    }
    const MPlatform* platform = LuaContext::GetPlatform(L);
    lua_pushboolean(L, platform && Report(L, kDeletePreferences,
                                          platform->DeletePreferences(category, names.data(), (unsigned)names.size())));
    return 1;
}

int LuaLibSystem::SetPreference(lua_State* L)
{
    // Always fails: logs the error and answers false, whatever the arguments.
    LuaArgs::ErrorLine(L, "system.setPreference() function is not supported. Use the system.setPreferences() "
                          "function instead.");
    lua_pushboolean(L, 0);
    return 1;
}

int LuaLibSystem::DeletePreference(lua_State* L)
{
    // Like SetPreference: an error and false for any arguments.
    LuaArgs::ErrorLine(L, "system.deletePreference() function is not supported. Use the system.deletePreferences() "
                          "function instead.");
    lua_pushboolean(L, 0);
    return 1;
}

} // namespace Kel
