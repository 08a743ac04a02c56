// Kel::LuaLibSystem: the `system` Lua library: file paths in the base
// directories, device and renderer facts (getInfo), the clock, URLs, the
// idle timer, haptics, the switches of event sources, sensor rates, location
// settings, the tap delay, the deprecated local notifications, named
// platform requests and the game's preferences.
//
// Every function is a thin adapter over the platform (MPlatform) and its
// device (MPlatformDevice). Misuse is logged ("ERROR: " / "WARNING: " with
// the script's position) and answered with the function's fallback (nothing,
// nil or false); the one Lua error is cancelNotification's argument error
// for a value that is no notification.
//
// The library also owns the base-directory constants (system.DocumentsDirectory
// and its siblings: light userdata of one family, see LuaConstant) and the
// helpers with which the other libraries read them.
#ifndef KEL_PLATFORM_LUALIBSYSTEM_H
#define KEL_PLATFORM_LUALIBSYSTEM_H

#include "PlatformInterface/PreferenceValue.h"

struct lua_State;

namespace Kel {

class MPlatform;
class String;

class LuaLibSystem
{
public:
    enum { kDirectoryCount = 12 };

    // "notification": the metatable of scheduled notification handles.
    static const char kNotificationMetatableName[];
    // "LuaLibSystem": the metatable of the `system` table.
    static const char kMetatableName[];

    // Registers `system` with its functions and directory constants, the
    // "notification" metatable, and the metatable whose __index answers
    // `orientation` and `launchOrientation`.
    static int Open(lua_State* L);

    // The base of the light-userdata family of the system directories
    // (ResourceDirectory is member 0, DocumentsDirectory 1, ...).
    static const void* GetDirectoryTokenBase();
    static void PushDirectory(lua_State* L, int directory);
    // The directory of the constant at index; the resource directory (or the
    // default) for any other value.
    static int ToDirectory(lua_State* L, int index);
    static int ToDirectoryOrDefault(lua_State* L, int index, int defaultDirectory);
    // Documents, temporary, caches and application support.
    static bool IsWritableDirectory(int directory);

    // A file name (string or number) at index, and a directory constant
    // right after it when there is one; index moves past what was read.
    // Null (index unchanged, directory 0) when there is no name.
    static const char* ToFileName(lua_State* L, int& index, int& directory);
    // Reads a file name at index and an optional directory constant after
    // it, and resolves them with the platform; answers the next index.
    static int ReadPathArgs(lua_State* L, const MPlatform& platform, int index, String& path);
    // system.pathForFile with its arguments at index + 1 to index + 3:
    // pushes the path or nil; pushes nothing for a name of 128 bytes or
    // more. Answers the number of values pushed.
    static int PushPathForFile(lua_State* L, int index);
    // system.pathForTable for the table at index: pushes the path of
    // {filename, baseDir, type} and tells whether its type is "image";
    // pushes nothing for a table without a name or a directory constant.
    static int PathForTable(lua_State* L, int index, bool& isImage);

    // The event type (MPlatformDevice::EventType) of a Lua event name; -1
    // for an unknown name or null.
    static int ToEventType(const char* name);

    // The Lua value at index as a preference value: booleans, numbers (as
    // doubles) and strings (every byte kept); anything else fails with a
    // message saying what cannot be stored.
    static ValueResult<PreferenceValue> ToPreferenceValue(lua_State* L, int index);

private:
    // The preference functions (LuaLibSystemPreferences.cpp).
    static int GetPreference(lua_State* L);
    static int SetPreference(lua_State* L);
    static int SetPreferences(lua_State* L);
    static int DeletePreference(lua_State* L);
    static int DeletePreferences(lua_State* L);
};

} // namespace Kel

#endif // KEL_PLATFORM_LUALIBSYSTEM_H
