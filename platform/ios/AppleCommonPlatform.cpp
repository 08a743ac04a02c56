/*
 * Implements the platform services the engine asks of an Apple host: memory, strings, resource and
 * writable paths, fonts and text bitmaps, locale, preferences kept in a defaults store, sounds and
 * recordings, backup attributes, system requests and network connections. Every string it makes
 * draws on one allocator, created in the constructor and released last in the destructor. Game
 * file names pass through NameInsideBaseFolder before they are joined to a base folder, and
 * PathForFile picks the folder by a directory constant. Crypto, the defaults store and the audio
 * player are created on first request and then kept.
 */
#include "platform/ios/AppleCommonPlatform.h"
#include "platform/ios/AppleReachability.h"
#include "platform/ios/CustomURLConnection.h"

#include "Core/AbsoluteTime.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaResource.h"
#include "Platform/PlatformSurface.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/PreferenceCollection.h"
#include "platform/ios/AppleAudioPlayer.h"
#include "platform/ios/AppleAudioRecorder.h"
#include "platform/ios/AppleCrypto.h"
#include "platform/ios/AppleEventSound.h"
#include "platform/ios/AppleImageFileBitmap.h"
#include "platform/ios/AppleTextRenderBitmap.h"
#include "platform/ios/AppleUIFont.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitLocale.h"
#include "platform/ios/kit/KitUserDefaults.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace Kel {

const char AppleCommonPlatform::kBackupAttributeName[] = "com.apple.MobileBackup";

namespace {

// A game's file name made safe to join onto a base folder: false when its
// ".." components climb above the folder. A ".." that only undoes an
// earlier component of the name ("a/../b") stays inside; it and "."
// components are resolved here, so that the joined path does not depend on
// folders of the name that may not exist. A leading separator is no root:
// the name is joined inside the folder all the same ("/a" is "a").
bool NameInsideBaseFolder(const char* filename, std::string& name)
{
    // A null name is accepted and stays null for the caller, while name gets an empty string.
    name = filename ? filename : "";
    if (!filename)
    {
        return true;
    }
    std::vector<std::string> parts;
    // A leading slash forces the rebuild, which drops the empty first component.
    bool rebuild = '/' == filename[0];
    size_t start = 0;
    // The test is <= so that the last component, after the final slash, is read too.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (std::string::npos == end)
        {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (".." == part)
        {
            // For example, "../x" or "a/../../x" climbs above the folder and is refused.
            if (parts.empty())
            {
                return false;
            }
            parts.pop_back();
            rebuild = true;
        }
        else if ("." == part)
        {
            rebuild = true;
        }
        else if (!part.empty())
        {
            // Empty components from doubled or trailing slashes are skipped.
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Names without ".", ".." or a leading slash come back unchanged, so "a//b" keeps its double
    // slash.
    if (rebuild)
    {
        // For example, "/a/./b/../c" keeps parts a and c and becomes "a/c".
        std::string joined;
        for (const std::string& part : parts)
        {
            joined += (joined.empty() ? "" : "/") + part;
        }
        name = joined;
    }
    return true;
}

// The folder of the resources installed with the program: ZolvinResources
// beside the executable (the build puts the theme sheets there too).
std::string EngineResourceFolder()
{
    // Computed once. When the executable's path cannot be read, a relative folder name is used.
    static const std::string folder = [] {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
        {
            return std::string("ZolvinResources");
        }
        std::string exe(buffer, (size_t)n);
        const size_t slash = exe.rfind('/');
        return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/ZolvinResources";
    }();
    return folder;
}

} // anonymous namespace

// The strings are built on fAllocator, so it must exist before they are constructed. Without a
// bundle path, the main bundle's path is used.
AppleCommonPlatform::AppleCommonPlatform(const char* bundlePath)
:   fAllocator(Kel_AllocatorCreate()),
    fBundle(bundlePath ? bundlePath : KitBundle::MainBundle().BundlePath().c_str()),
    fResourceDirectoryOverride(fAllocator),
    fDirectoryA(fAllocator),
    fDirectoryB(fAllocator)
{
}

AppleCommonPlatform::~AppleCommonPlatform()
{
    // The strings give their text back to the allocator before it goes.
    fDirectoryA.Set(nullptr);
    fDirectoryB.Set(nullptr);
    fResourceDirectoryOverride.Set(nullptr);
    fAudioPlayer.reset();
    Kel_AllocatorRelease(fAllocator);
}

void AppleCommonPlatform::SetResourceDirectoryOverride(const char* path)
{
    fResourceDirectoryOverride.Set(path);
}

PlatformString AppleCommonPlatform::MakeString(const char* text) const
{
    return PlatformString(fAllocator, text);
}

PlatformString AppleCommonPlatform::MakeString(const std::string& text) const
{
    // An empty std::string becomes a null PlatformString, not an empty one, so callers test
    // GetString for null.
    return PlatformString(fAllocator, text.empty() ? nullptr : text.c_str());
}

std::string AppleCommonPlatform::ResourceFolder() const
{
    const char* override = fResourceDirectoryOverride.GetString();
    // An override replaces the bundle's resource path entirely.
    return override ? std::string(override) : fBundle.ResourcePath();
}

Kel_Allocator* AppleCommonPlatform::GetAllocator() const
{
    return fAllocator;
}

void* AppleCommonPlatform::ReservedA() const
{
    return nullptr;
}

PlatformSurface* AppleCommonPlatform::CreateOffscreenSurface(const PlatformSurface&) const
{
    // Off-screen surfaces belong to the renderer's frame buffers here; no
    // engine code asks the platform for one.
    return nullptr;
}

PlatformTimer* AppleCommonPlatform::CreateTimerWithCallback(MCallback&) const
{
    // Without a view there is no display link to follow; hosts that run
    // without a view bring their own timer.
    return nullptr;
}

PlatformBitmap* AppleCommonPlatform::CreateBitmap(const char* filePath, bool isMask) const
{
    return filePath ? new AppleImageFileBitmap(filePath, isMask) : nullptr;
}

PlatformBitmap* AppleCommonPlatform::CreateTextBitmap(const char* text, const PlatformFont& font, const char* alignment,
                                                      float& baselineOffset, float width, float height) const
{
    // A null text renders as the empty string.
    return new AppleTextRenderBitmap(text ? text : "", font, alignment, baselineOffset, width, height);
}

FontMetricsMap AppleCommonPlatform::GetFontMetrics(const PlatformFont& font) const
{
    FontMetricsMap metrics;
    // A font without a native kit font gives an empty map.
    const KitFont* kitFont = static_cast<const KitFont*>(font.NativeObject());
    if (kitFont)
    {
        metrics["ascent"] = kitFont->Ascender();
        metrics["descent"] = kitFont->Descender();
        metrics["leading"] = kitFont->Leading();
        // Height is ascent minus descent: an ascent of 12 and a descent of -3 give 15.
        metrics["height"] = kitFont->Ascender() - kitFont->Descender();
    }
    return metrics;
}

const MCrypto* AppleCommonPlatform::GetCrypto() const
{
    // Created on the first request and kept for the platform's lifetime.
    if (!fCrypto)
    {
        fCrypto.reset(new AppleCrypto());
    }
    return fCrypto.get();
}

KitUserDefaults& AppleCommonPlatform::GetUserDefaults() const
{
    if (!fUserDefaults)
    {
        // The store's path is derived from the bundle, once.
        fUserDefaults.reset(new KitUserDefaults(KitUserDefaults::PathForBundle(fBundle)));
    }
    return *fUserDefaults;
}

void AppleCommonPlatform::GetPreferredLanguage(int which, String& result) const
{
    // Cleared first, so an unknown selector or an empty locale answer leaves result null.
    result.Set(nullptr);
    std::string value;
    switch (which)
    {
        case kLocaleIdentifier:
            value = KitLocale::Identifier();
            break;
        case kLocaleLanguage:
            value = KitLocale::Language();
            break;
        case kLocaleCountry:
            value = KitLocale::Country();
            break;
        case kUILanguage:
            value = KitLocale::PreferredLanguage();
            break;
        default:
            break;
    }
    if (!value.empty())
    {
        result.Set(value.c_str());
    }
}

// Preferences ------------------------------------------------------------------

namespace {

// What a store that cannot be reached gives, whatever the operation.
const char kStoreUnavailable[] = "Failed to access NSUserDefaults.";

// Only the game's own category is stored; "locale" and "ui" are answered by
// the system library itself.
SharedPtr<std::string> UnsupportedCategory(const char* categoryName)
{
    // Only "app" is accepted, and a null result means the category is supported. Any other name,
    // null included, yields a message naming it.
    if (categoryName && 0 == strcmp(categoryName, "app"))
    {
        return SharedPtr<std::string>();
    }
    return SharedPtr<std::string>(new std::string(std::string("Category name '") + (categoryName ? categoryName : "")
                                                  + "' is not supported on this platform."));
}

// A stored value as a preference value, by its type tag. A stored 8-bit
// signed integer ("c") reads back as a 32-bit one, as the read mapping of
// the number encodings has it.
bool ValueFromStore(const KitUserDefaults::Value& stored, PreferenceValue& value)
{
    // Each type tag maps to one preference type. A stored "s" with integer 70000 is truncated to
    // the int16 value 4464.
    const std::string& type = stored.type;
    const int64_t i = stored.integer;
    if ("B" == type) { value = PreferenceValue(0 != i); }
    else if ("c" == type) { value = PreferenceValue(int32_t(int8_t(i))); }
    else if ("s" == type) { value = PreferenceValue(int16_t(i)); }
    else if ("i" == type) { value = PreferenceValue(int32_t(i)); }
    else if ("q" == type) { value = PreferenceValue(int64_t(i)); }
    else if ("C" == type) { value = PreferenceValue(uint8_t(i)); }
    else if ("S" == type) { value = PreferenceValue(uint16_t(i)); }
    else if ("I" == type) { value = PreferenceValue(uint32_t(i)); }
    else if ("Q" == type) { value = PreferenceValue(uint64_t(i)); }
    else if ("f" == type) { value = PreferenceValue(float(stored.real)); }
    else if ("d" == type) { value = PreferenceValue(stored.real); }
    else if ("string" == type || "bytes" == type)
    {
        // Both text and raw bytes come back as a string with every byte kept.
        value = PreferenceValue(SharedPtr<std::string>(new std::string(stored.bytes)));
    }
    else
    {
        // An unknown tag makes GetPreference report the tag as unsupported.
        return false;
    }
    return true;
}

// A preference value as the store keeps it: every type with its own tag,
// every string byte for byte (zero bytes and text that is not UTF-8
// included).
bool ValueForStore(const PreferenceValue& value, KitUserDefaults::Value& stored)
{
    typedef KitUserDefaults::Value Value;
    switch (value.GetType())
    {
        case PreferenceValue::kTypeBoolean:
            stored = Value::Boolean(value.ToBoolean().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt8:
            stored = Value::Integer("c", value.ToSignedInt8().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt16:
            stored = Value::Integer("s", value.ToSignedInt16().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt32:
            stored = Value::Integer("i", value.ToSignedInt32().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt64:
            stored = Value::Integer("q", value.ToSignedInt64().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt8:
            stored = Value::Integer("C", value.ToUnsignedInt8().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt16:
            stored = Value::Integer("S", value.ToUnsignedInt16().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt32:
            stored = Value::Integer("I", value.ToUnsignedInt32().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt64:
            stored = Value::Integer("Q", (int64_t)value.ToUnsignedInt64().GetValue()); // its bits
            return true;
        case PreferenceValue::kTypeFloatSingle:
            stored = Value::Float(value.ToFloatSingle().GetValue());
            return true;
        case PreferenceValue::kTypeFloatDouble:
            stored = Value::Double(value.ToFloatDouble().GetValue());
            return true;
        case PreferenceValue::kTypeString:
        {
            const SharedPtr<std::string> text = value.ToString().GetValue();
            // A null string is stored as empty text.
            stored = Value::Text(text.NotNull() ? *text : std::string());
            return true;
        }
        default:
            // Any other type makes SetPreferences fail before anything is written.
            return false;
    }
}

} // anonymous namespace

Preference::ReadValueResult AppleCommonPlatform::GetPreference(const char* categoryName, const char* keyName) const
{
    // The category is checked before the store is touched.
    const SharedPtr<std::string> unsupported = UnsupportedCategory(categoryName);
    if (unsupported.NotNull())
    {
        return Preference::ReadValueResult::FailedWith(unsupported);
    }
    KitUserDefaults::Value stored;
    std::string error;
    // A null key is looked up as the empty key.
    switch (GetUserDefaults().ObjectForKey(keyName ? keyName : "", stored, error))
    {
        case KitUserDefaults::kNotFound:
            return Preference::ReadValueResult::kValueNotFound;
        case KitUserDefaults::kFailed:
            // The store could not be read, or not what it holds there.
            return Preference::ReadValueResult::FailedWith(kStoreUnavailable);
        case KitUserDefaults::kFound:
            break;
    }
    PreferenceValue value;
    if (!ValueFromStore(stored, value))
    {
        // An empty type tag is reported as "unknown".
        const std::string message = "Preference value was found, but it cannot be returned because it is of "
                                    "unsupported type: " + (stored.type.empty() ? std::string("unknown") : stored.type);
        return Preference::ReadValueResult::FailedWith(message.c_str());
    }
    return Preference::ReadValueResult::SucceededWith(value);
}

OperationResult AppleCommonPlatform::SetPreferences(const char* categoryName,
                                                    const PreferenceCollection& collection) const
{
    const SharedPtr<std::string> unsupported = UnsupportedCategory(categoryName);
    if (unsupported.NotNull())
    {
        return OperationResult::FailedWith(unsupported);
    }
    static const char kNotAll[] = "Failed to write all preferences to storage.";
    std::string error;
    // The store is opened before any conversion, so an unreachable store fails even an empty
    // collection.
    if (!GetUserDefaults().Open(error))
    {
        return OperationResult::FailedWith(kStoreUnavailable);
    }
    std::vector<std::pair<std::string, KitUserDefaults::Value>> entries;
    // Every value is converted first, and all are written together in one SetObjects call; one
    // value that cannot be converted aborts the whole write.
    entries.reserve((size_t)collection.GetCount());
    for (int i = 0; i < collection.GetCount(); ++i)
    {
        const Preference* preference = collection.GetByIndex(i);
        if (!preference)
        {
            // Null entries in the collection are skipped.
            continue;
        }
        KitUserDefaults::Value stored;
        if (!ValueForStore(preference->GetValue(), stored))
        {
            return OperationResult::FailedWith(kNotAll); // nothing is written
        }
        entries.emplace_back(preference->GetKeyName(), stored);
    }
    bool entryFailed = false;
    if (!GetUserDefaults().SetObjects(entries, entryFailed, error))
    {
        // entryFailed tells one rejected entry apart from a failed save of the whole store.
        return OperationResult::FailedWith(entryFailed ? kNotAll : "Failed to save preferences to storage.");
    }
    return OperationResult::Succeeded();
}

OperationResult AppleCommonPlatform::DeletePreferences(const char* categoryName, const char** keyNameArray,
                                                       unsigned keyNameCount) const
{
    const SharedPtr<std::string> unsupported = UnsupportedCategory(categoryName);
    if (unsupported.NotNull())
    {
        return OperationResult::FailedWith(unsupported);
    }
    // A null or zero-length key list is an error, not a no-op.
    if (!keyNameArray || 0 == keyNameCount)
    {
        return OperationResult::FailedWith("Preference key name array cannot be null or empty.");
    }
    std::string error;
    if (!GetUserDefaults().Open(error))
    {
        return OperationResult::FailedWith(kStoreUnavailable);
    }
    std::vector<std::string> keys;
    keys.reserve(keyNameCount);
    for (unsigned i = 0; i < keyNameCount; ++i)
    {
        // A null key becomes the empty key rather than ending the list.
        keys.push_back(keyNameArray[i] ? keyNameArray[i] : "");
    }
    if (!GetUserDefaults().RemoveObjects(keys, error))
    {
        return OperationResult::FailedWith("Failed to delete preferences from storage.");
    }
    return OperationResult::Succeeded();
}

PlatformEventSound* AppleCommonPlatform::CreateEventSound(const LuaStateHandle& handle, const char* filePath) const
{
    AppleEventSound* sound = new AppleEventSound(handle);
    // A sound that fails to load is deleted here and never reaches the caller.
    if (!sound->Load(filePath))
    {
        delete sound;
        return nullptr;
    }
    return sound;
}

void AppleCommonPlatform::ReleaseEventSound(PlatformEventSound* soundID) const
{
    if (soundID)
    {
        // The sound is given back through its own Release and is not deleted here.
        soundID->Release();
    }
}

void AppleCommonPlatform::PlayEventSound(PlatformEventSound* soundID) const
{
    if (soundID)
    {
        soundID->Play();
    }
}

PlatformAudioRecorder* AppleCommonPlatform::CreateAudioRecorder(const LuaStateHandle& handle,
                                                                const char* filePath) const
{
    // The game's own writable folders: the only places a recording goes.
    const std::vector<std::string> folders = {
        KitFileManager::SearchPathForDirectory(KitFileManager::kDocumentDirectory, fBundle),
        KitFileManager::TemporaryDirectory(fBundle),
        KitFileManager::SearchPathForDirectory(KitFileManager::kCachesDirectory, fBundle),
        KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, fBundle),
    };
    // The folder list is built for each recorder from the bundle's directories at that moment.
    return new AppleAudioRecorder(handle, fAllocator, filePath, folders);
}

PlatformAudioPlayer* AppleCommonPlatform::GetAudioPlayer(const LuaStateHandle& handle) const
{
    if (!fAudioPlayer)
    {
        // There is one player per platform. It keeps the handle of the first call, and later calls
        // get the same player whatever handle they pass.
        fAudioPlayer.reset(new AppleAudioPlayer(handle));
    }
    return fAudioPlayer.get();
}

int AppleCommonPlatform::GetStatusBarHeight() const
{
    // A fixed value, not measured from the screen.
    return 20;
}

int AppleCommonPlatform::GetTopStatusBarContentHeightInPixels() const
{
    return 0;
}

int AppleCommonPlatform::GetBottomStatusBarContentHeightInPixels() const
{
    return 0;
}

float AppleCommonPlatform::GetStandardFontSize() const
{
    return 14.0f; // the system font's size in points
}

PlatformFont* AppleCommonPlatform::CreateFont(int systemFont, float size) const
{
    return new AppleUIFont(systemFont, size);
}

PlatformFont* AppleCommonPlatform::CreateFont(const char* fontName, float size) const
{
    // The resource folder is passed along with the name; a null name gives no font.
    return fontName ? new AppleUIFont(fontName, ResourceFolder().c_str(), size) : nullptr;
}

void AppleCommonPlatform::ReservedC(void*) const
{
}

void AppleCommonPlatform::ReservedD(void*) const
{
}

int AppleCommonPlatform::PushSystemInfo(lua_State* L, const char* key) const
{
    // Without a state nothing is pushed, and zero values are reported.
    if (!L)
    {
        return 0;
    }
    if (key && 0 == strcmp(key, "isoCountryCode"))
    {
        // isoLanguageCode answers with the preferred language, not the locale's language.
        lua_pushstring(L, KitLocale::Country().c_str());
    }
    else if (key && 0 == strcmp(key, "isoLanguageCode"))
    {
        lua_pushstring(L, KitLocale::PreferredLanguage().c_str());
    }
    else if (key && 0 == strcmp(key, "bundleID"))
    {
        lua_pushstring(L, fBundle.BundleIdentifier().c_str());
    }
    else
    {
        // An unknown or null key pushes nil, so exactly one value is pushed whenever L is given.
        lua_pushnil(L);
    }
    return 1;
}

void AppleCommonPlatform::RaiseError(int, const char*) const
{
}

// Paths ----------------------------------------------------------------------

PlatformString AppleCommonPlatform::JoinPath(const char* filename, const PlatformString& directory) const
{
    // A null filename returns the folder itself; a null folder is returned as it is.
    if (!filename || !directory.GetString())
    {
        return directory;
    }
    // Names are stored decomposed, so that a name typed precomposed and one
    // typed decomposed find the same file. The decomposition may make
    // separators and dots of other characters (a fullwidth solidus, a two
    // dot leader): the name is checked as the file system will see it.
    const std::string decomposed = KitFileManager::DecomposedString(filename);
    std::string inside;
    if (!NameInsideBaseFolder(decomposed.c_str(), inside))
    {
        Kel_Log("WARNING: refusing file name that leads outside its base directory: %s\n", filename);
        // A refused name yields a null path, which PathForFile passes on as no result.
        return MakeString(nullptr);
    }
    // The cleaned name, not the one the caller gave, is appended.
    return MakeString(KitFileManager::AppendPathComponent(directory.GetString(), inside));
}

PlatformString AppleCommonPlatform::PathForResourceFile(const char* filename) const
{
    const char* override = fResourceDirectoryOverride.GetString();
    if (override)
    {
        // With an override the name is joined by a slash as given, with no existence check and no
        // bundle search.
        return filename ? MakeString(std::string(override) + "/" + filename) : MakeString(override);
    }
    std::string path = fBundle.ResourcePath();
    if (filename)
    {
        path = KitFileManager::AppendPathComponent(path, filename);
        // A name missing at the plain path is searched for in the bundle, and the plain path is
        // kept when that search finds nothing.
        if (!KitFileManager::FileExistsAtPath(path.c_str()))
        {
            const std::string found = fBundle.PathForResource(filename, nullptr);
            if (!found.empty())
            {
                path = found;
            }
        }
    }
    return MakeString(path);
}

PlatformString AppleCommonPlatform::GetDocumentsDirectory(const char* filename) const
{
    const PlatformString folder =
        MakeString(KitFileManager::SearchPathForDirectory(KitFileManager::kDocumentDirectory, fBundle));
    return JoinPath(filename, folder);
}

PlatformString AppleCommonPlatform::GetApplicationSupportDirectory(const char* filename) const
{
    const std::string folder =
        KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, fBundle);
    std::string error;
    // Creation is tried on every call. A failure is only logged, and the joined path is returned
    // all the same.
    if (!KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error))
    {
        Kel_Log("ERROR: failed to create application support directory: %s (%s)\n", folder.c_str(), error.c_str());
    }
    return JoinPath(filename, MakeString(folder));
}

PlatformString AppleCommonPlatform::GetCachesDirectory(const char*) const
{
    return MakeString(KitFileManager::SearchPathForDirectory(KitFileManager::kCachesDirectory, fBundle));
}

PlatformString AppleCommonPlatform::GetTemporaryDirectory(const char* filename) const
{
    return JoinPath(filename, MakeString(KitFileManager::TemporaryDirectory(fBundle)));
}

PlatformString AppleCommonPlatform::GetPluginsDirectory(const char*) const
{
    return MakeString(nullptr);
}

std::string AppleCommonPlatform::CachesSubfolder(const char* name) const
{
    const PlatformString caches = GetCachesDirectory(nullptr);
    if (!caches.GetString())
    {
        return std::string();
    }
    const std::string folder = KitFileManager::AppendPathComponent(caches.GetString(), name);
    bool isDirectory = false;
    // An existing entry of that name that is not a folder gives an empty result rather than being
    // replaced.
    if (KitFileManager::FileExistsAtPath(folder.c_str(), &isDirectory))
    {
        return isDirectory ? folder : std::string();
    }
    std::string error;
    // Otherwise the subfolder is created: the name "Caches" gives the caches folder plus
    // "/Caches".
    return KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error) ? folder : std::string();
}

void AppleCommonPlatform::PathForFile(const char* filename, int baseDir, unsigned flags, String& result) const
{
    // Cleared first, so every early return leaves result null.
    result.Set(nullptr);
    std::string inside;
    // The name is cleaned once here, so every branch below sees the normalized name.
    if (!NameInsideBaseFolder(filename, inside))
    {
        Kel_Log("WARNING: refusing file name that leads outside its base directory: %s\n", filename);
        return;
    }
    if (filename)
    {
        // filename now points into inside, which lives until the end of this call.
        filename = inside.c_str();
    }

    PlatformString path = MakeString(nullptr);
    switch (baseDir)
    {
        case kResourceDir:
        {
            // Resource lookup tries four places in order: the game's resource path, the engine
            // bundle inside the app, the folder beside the executable, then the plugins folder.
            path = PathForResourceFile(filename);
            if (path.GetString() && KitFileManager::FileExistsAtPath(path.GetString()))
            {
                break;
            }
            // Cleared so that a file missing from every place yields no path.
            path = MakeString(nullptr);
            if (filename)
            {
                // The engine's own resources, then the plugins folder.
                const std::string engine = fBundle.ResourcePath() + "/ZolvinResources.bundle/" + filename;
                if (KitFileManager::FileExistsAtPath(engine.c_str()))
                {
                    path = MakeString(engine);
                    break;
                }
                // The resources installed with the program, beside it.
                const std::string installed = EngineResourceFolder() + "/" + filename;
                if (KitFileManager::FileExistsAtPath(installed.c_str()))
                {
                    path = MakeString(installed);
                    break;
                }
                PlatformString plugin = GetPluginsDirectory(filename);
                if (plugin.GetString() && KitFileManager::FileExistsAtPath(plugin.GetString()))
                {
                    path = plugin;
                }
            }
            break;
        }
        case kTmpDir:
            path = GetTemporaryDirectory(filename);
            break;
        case kSystemResourceDir:
        {
            const char* override = fResourceDirectoryOverride.GetString();
            path = JoinPath(filename, MakeString(ResourceFolder()));
            // The bundle search runs only without an override, and only for a name not found at
            // the joined path.
            if (!override && filename && !KitFileManager::FileExistsAtPath(path.GetString()))
            {
                const std::string found = fBundle.PathForResource(filename, nullptr);
                if (!found.empty())
                {
                    path = MakeString(found);
                }
            }
            break;
        }
        case kDirectoryA:
            // Directories A and B start null; until they are set, JoinPath returns null for them.
            path = JoinPath(filename, fDirectoryA);
            break;
        case kDirectoryB:
            path = JoinPath(filename, fDirectoryB);
            break;
        case kCachesDir:
        case kSystemCachesDir:
            // Both kinds share the caches folder in separate subfolders. A subfolder that cannot
            // be made gives a null folder, and so a null path.
            path = JoinPath(filename, MakeString(CachesSubfolder(kCachesDir == baseDir ? "Caches" : ".system")));
            break;
        case kPluginsDir:
            path = GetPluginsDirectory(filename);
            break;
        case kApplicationSupportDir:
            path = GetApplicationSupportDirectory(filename);
            break;
        default:
            // Every other constant, including the documents one, resolves in the documents folder.
            path = GetDocumentsDirectory(filename);
            break;
    }

    // kTestFileExists turns a path to a missing file into no result.
    if (path.GetString() && (flags & kTestFileExists) && !KitFileManager::FileExistsAtPath(path.GetString()))
    {
        return;
    }
    result.Set(path.GetString());
}

void AppleCommonPlatform::SetDirectoryAPath(const char* path) const
{
    fDirectoryA.Set(path);
}

void AppleCommonPlatform::SetDirectoryBPath(const char* path) const
{
    fDirectoryB.Set(path);
}

void AppleCommonPlatform::SetResourceDirectory(const PlatformString& path) const
{
    // A null path leaves the earlier value in place, whereas SetDirectoryAPath(nullptr) clears it.
    if (path.GetString())
    {
        fDirectoryA.Set(path.GetString());
    }
}

void AppleCommonPlatform::SetDocumentsDirectory(const PlatformString& path) const
{
    if (path.GetString())
    {
        fDirectoryB.Set(path.GetString());
    }
}

bool AppleCommonPlatform::FileExists(const char* filename) const
{
    return filename && KitFileManager::FileExistsAtPath(filename);
}

bool AppleCommonPlatform::ValidateResourceFile(const char* filename, int size) const
{
    if (!filename)
    {
        return false;
    }
    std::string path = KitFileManager::AppendPathComponent(ResourceFolder(), filename);
    // The same search as PathForResourceFile, starting from ResourceFolder, with the bundle tried
    // only when no override is set.
    if (!KitFileManager::FileExistsAtPath(path.c_str()) && !fResourceDirectoryOverride.GetString())
    {
        const std::string found = fBundle.PathForResource(filename, nullptr);
        if (!found.empty())
        {
            path = found;
        }
    }
    bool found = false;
    const uint64_t fileSize = KitFileManager::FileSizeAtPath(path.c_str(), found);
    // True only for a non-negative size equal to the file's size in bytes.
    return size >= 0 && fileSize == (uint64_t)size;
}

bool AppleCommonPlatform::RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const
{
    // Only validateResourceFile with an options table is handled; anything else answers false.
    if (!L || !actionName || 0 != strcmp(actionName, "validateResourceFile") || 0 == optionsIndex
        || !lua_istable(L, optionsIndex))
    {
        return false;
    }
    const int top = lua_gettop(L);
    // A negative index is made absolute before the two getfield calls push values; with 3 values
    // on the stack, -1 becomes 3.
    const int options = optionsIndex < 0 ? top + optionsIndex + 1 : optionsIndex;
    bool result = false;
    lua_getfield(L, options, "filename");
    lua_getfield(L, options, "size");
    if (LUA_TSTRING == lua_type(L, -2) && LUA_TNUMBER == lua_type(L, -1))
    {
        const lua_Number size = lua_tonumber(L, -1);
        // A size beyond what a file of this system can have is no size.
        if (size >= 0 && size < 2147483648.0)
        {
            result = ValidateResourceFile(lua_tostring(L, -2), (int)(float)size);
        }
    }
    // The stack is restored to its height on entry, whatever was pushed.
    lua_settop(L, top);
    return result;
}

// Backup attributes (native.setSync / native.getSync) -------------------------

// Reads native.xxxSync(filename [, baseDir], options): the path through
// PathForFile and the stack index of the options table (0 when absent).
static int ReadSyncArguments(lua_State* L, const AppleCommonPlatform& platform, String& path)
{
    // The file name is required: a non-string argument raises a Lua error.
    const char* filename = luaL_checkstring(L, 1);
    int directory = MPlatform::kDocumentsDir;
    int optionsIndex = 2;
    // A light userdata second argument is read as a directory constant through
    // LuaConstant::ToIndex, with documents as the fallback, and the options move to argument 3.
    if (LUA_TLIGHTUSERDATA == lua_type(L, 2))
    {
        directory = LuaConstant::ToIndex(L, 2, LuaLibSystem::GetDirectoryTokenBase(), MPlatform::kNumDirs,
                                         MPlatform::kDocumentsDir);
        optionsIndex = 3;
    }
    platform.PathForFile(filename, directory, 0, path);
    // Returns 0 when the expected options slot holds no table.
    return lua_istable(L, optionsIndex) ? optionsIndex : 0;
}

static void PushErrno(lua_State* L, int error)
{
    lua_pushfstring(L, "errno %d: %s", error, strerror(error));
}

int AppleCommonPlatform::SetSync(lua_State* L) const
{
    String path(fAllocator);
    const int options = ReadSyncArguments(L, *this, path);
    // Without options, or without a boolean iCloudBackup, nothing is returned.
    if (!options)
    {
        return 0;
    }
    lua_getfield(L, options, "iCloudBackup");
    if (!lua_isboolean(L, -1))
    {
        lua_pop(L, 1);
        return 0;
    }
    const bool backup = lua_toboolean(L, -1);
    lua_pop(L, 1);

    // A name refused by PathForFile gives false with a nil message.
    if (path.IsEmpty())
    {
        lua_pushboolean(L, 0);
        lua_pushnil(L);
        return 2;
    }
    // The attribute inverts the flag: 1 excludes the file from backup, and 0 includes it.
    const unsigned char value = backup ? 0 : 1;
    const int error = KitFileManager::SetExtendedAttribute(path.GetString(), kBackupAttributeName, &value, 1);
    lua_pushboolean(L, 0 == error);
    if (error)
    {
        PushErrno(L, error);
    }
    else
    {
        lua_pushnil(L);
    }
    return 2;
}

int AppleCommonPlatform::GetSync(lua_State* L) const
{
    String path(fAllocator);
    const int options = ReadSyncArguments(L, *this, path);
    if (!options)
    {
        return 0;
    }
    lua_getfield(L, options, "key");
    // Only the key "iCloudBackup" is answered; any other key returns nothing.
    const bool asksBackup = LUA_TSTRING == lua_type(L, -1) && 0 == strcmp(lua_tostring(L, -1), "iCloudBackup");
    lua_pop(L, 1);
    if (!asksBackup)
    {
        return 0;
    }

    unsigned char value = 0;
    size_t length = 0;
    // An empty path reports ENOENT, as a missing file would.
    int error = path.IsEmpty() ? ENOENT
                               : KitFileManager::GetExtendedAttribute(path.GetString(), kBackupAttributeName, &value,
                                                                      sizeof(value), length);
    if (ENODATA == error)
    {
        // A file that was never marked is backed up.
        value = 0;
        error = 0;
    }
    // The boolean is read from value, where 0 means included in backup.
    lua_pushboolean(L, 0 == value);
    if (error)
    {
        PushErrno(L, error);
    }
    else
    {
        lua_pushnil(L);
    }
    return 2;
}

void AppleCommonPlatform::BeginRuntime(const Runtime&) const
{
}

void AppleCommonPlatform::EndRuntime(const Runtime&) const
{
}

int AppleCommonPlatform::ReservedE() const
{
    return 0;
}

void AppleCommonPlatform::Suspend() const
{
}

void AppleCommonPlatform::Resume() const
{
}

// Network --------------------------------------------------------------------

// The connection owns the listener from here on and deletes itself after
// its one event.
void* AppleCommonPlatform::HttpRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                       int paramsIndex) const
{
    // A null file path marks a plain request. HttpDownload always passes a non-null path, even for
    // a null target, and that tells the two apart.
    return CustomURLConnection::Start(L, url, method, listener, paramsIndex, nullptr);
}

void* AppleCommonPlatform::HttpDownload(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                        int paramsIndex, const char* filePath) const
{
    return CustomURLConnection::Start(L, url, method, listener, paramsIndex, filePath ? filePath : "");
}

PlatformReachability* AppleCommonPlatform::CreateReachability(const LuaStateHandle& handle, const char* address,
                                                              LuaResource* listener) const
{
    delete listener; // the reachability reports through the runtime
    return new AppleReachability(handle, address);
}

int AppleCommonPlatform::ReservedF() const
{
    return 1;
}

uint64_t AppleCommonPlatform::GetAbsoluteTime() const
{
    return Kel_GetAbsoluteTime();
}

} // namespace Kel
