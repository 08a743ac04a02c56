// Kel::AppleCommonPlatform: the platform's operations that need no screen:
// paths and files, bitmaps, fonts, preferences, sounds and the network
// services, plus the answers of services this system does not have.
//
// The bundle: the application's folder, whose top level holds the
// resources. A platform made without a bundle path uses the main bundle
// (KitBundle::MainBundle) as it is when the platform is made. User folders
// (documents, caches, temporary, application support) are the bundle's home
// (KitFileManager).
#ifndef KEL_PLATFORM_IOS_APPLECOMMONPLATFORM_H
#define KEL_PLATFORM_IOS_APPLECOMMONPLATFORM_H

#include "Core/String.h"
#include "PlatformInterface/MPlatform.h"
#include "platform/ios/kit/KitBundle.h"

#include <memory>

namespace Kel {

class AppleAudioPlayer;
class AppleCrypto;
class KitUserDefaults;

class AppleCommonPlatform : public MPlatform
{
public:
    typedef MPlatform Super;

    // The value of the backup attribute: 1 keeps the file out of backups.
    static const char kBackupAttributeName[];

    explicit AppleCommonPlatform(const char* bundlePath = nullptr);
    ~AppleCommonPlatform() override;

    AppleCommonPlatform(const AppleCommonPlatform&) = delete;
    AppleCommonPlatform& operator=(const AppleCommonPlatform&) = delete;

    const KitBundle& GetBundle() const { return fBundle; }

    // Replaces the bundle's resource path in the resource look-ups; null
    // removes the override.
    void SetResourceDirectoryOverride(const char* path);

    // The game's user-defaults store (its preferences and the device's
    // identifier), in the bundle's home; made on first use.
    KitUserDefaults& GetUserDefaults() const;

public:
    Kel_Allocator* GetAllocator() const override;
    void* ReservedA() const override;
    PlatformSurface* CreateOffscreenSurface(const PlatformSurface& parent) const override;
    PlatformTimer* CreateTimerWithCallback(MCallback& callback) const override;
    PlatformBitmap* CreateBitmap(const char* filePath, bool isMask) const override;
    PlatformBitmap* CreateTextBitmap(const char* text, const PlatformFont& font, const char* alignment,
                                     float& baselineOffset, float width, float height) const override;
    FontMetricsMap GetFontMetrics(const PlatformFont& font) const override;
    const MCrypto* GetCrypto() const override;
    void GetPreferredLanguage(int which, String& result) const override;
    Preference::ReadValueResult GetPreference(const char* categoryName, const char* keyName) const override;
    OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const override;
    OperationResult DeletePreferences(const char* categoryName, const char** keyNameArray,
                                      unsigned keyNameCount) const override;
    PlatformEventSound* CreateEventSound(const LuaStateHandle& handle, const char* filePath) const override;
    void ReleaseEventSound(PlatformEventSound* soundID) const override;
    void PlayEventSound(PlatformEventSound* soundID) const override;
    PlatformAudioRecorder* CreateAudioRecorder(const LuaStateHandle& handle, const char* filePath) const override;
    PlatformAudioPlayer* GetAudioPlayer(const LuaStateHandle& handle) const override;
    int GetStatusBarHeight() const override;
    int GetTopStatusBarContentHeightInPixels() const override;
    int GetBottomStatusBarContentHeightInPixels() const override;
    float GetStandardFontSize() const override;
    PlatformFont* CreateFont(int systemFont, float size) const override;
    PlatformFont* CreateFont(const char* fontName, float size) const override;
    void ReservedC(void* argument) const override;
    void ReservedD(void* argument) const override;
    int PushSystemInfo(lua_State* L, const char* key) const override;
    void RaiseError(int code, const char* message) const override;
    void PathForFile(const char* filename, int baseDir, unsigned flags, String& result) const override;
    void SetDirectoryAPath(const char* path) const override;
    void SetDirectoryBPath(const char* path) const override;
    bool FileExists(const char* filename) const override;
    int SetSync(lua_State* L) const override;
    int GetSync(lua_State* L) const override;
    void BeginRuntime(const Runtime& runtime) const override;
    void EndRuntime(const Runtime& runtime) const override;
    int ReservedE() const override;
    bool RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const override;
    void Suspend() const override;
    void Resume() const override;
    void SetResourceDirectory(const PlatformString& path) const override;
    void SetDocumentsDirectory(const PlatformString& path) const override;
    void* HttpRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                      int paramsIndex) const override;
    void* HttpDownload(lua_State* L, const char* url, const char* method, LuaResource* listener,
                       int paramsIndex, const char* filePath) const override;
    PlatformReachability* CreateReachability(const LuaStateHandle& handle, const char* address,
                                             LuaResource* listener) const override;
    int ReservedF() const override;
    bool ValidateResourceFile(const char* filename, int size) const override;
    PlatformString PathForResourceFile(const char* filename) const override;
    PlatformString GetDocumentsDirectory(const char* filename) const override;
    PlatformString GetApplicationSupportDirectory(const char* filename) const override;
    PlatformString GetCachesDirectory(const char* filename) const override;
    PlatformString GetTemporaryDirectory(const char* filename) const override;
    PlatformString GetPluginsDirectory(const char* filename) const override;
    PlatformString JoinPath(const char* filename, const PlatformString& directory) const override;
    uint64_t GetAbsoluteTime() const override;

protected:
    // A path string on the platform's allocator; null text for no path.
    PlatformString MakeString(const char* text) const;
    PlatformString MakeString(const std::string& text) const;
    // The resource folder: the override when set, else the bundle's.
    std::string ResourceFolder() const;
    // The folder "name" inside the caches folder, made when missing; empty
    // when it exists as a plain file or cannot be made.
    std::string CachesSubfolder(const char* name) const;

private:
    Kel_Allocator* fAllocator;
    KitBundle fBundle;
    String fResourceDirectoryOverride;
    mutable String fDirectoryA;
    mutable String fDirectoryB;
    mutable std::unique_ptr<KitUserDefaults> fUserDefaults;
    mutable std::unique_ptr<AppleCrypto> fCrypto;
    mutable std::unique_ptr<AppleAudioPlayer> fAudioPlayer;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLECOMMONPLATFORM_H
