// Kel::IPhoneHostedPlatform: the concrete platform of a host view that runs
// without the application around it: it owns the device object and answers
// the application-level services as absent.
#ifndef KEL_PLATFORM_IOS_IPHONEHOSTEDPLATFORM_H
#define KEL_PLATFORM_IOS_IPHONEHOSTEDPLATFORM_H

#include "platform/ios/IPhoneDeviceServices.h"
#include "platform/ios/IPhonePlatformBase.h"

namespace Kel {

class IPhoneHostedPlatform : public IPhonePlatformBase
{
public:
    typedef IPhonePlatformBase Super;

    explicit IPhoneHostedPlatform(IPhoneHostView* view, const char* bundlePath = nullptr);
    ~IPhoneHostedPlatform() override;

public:
    MPlatformDevice& GetDevice() const override;
    bool SaveImageToPhotoLibrary(const char* filePath) const override;
    bool SaveBitmap(PlatformBitmap* bitmap, const char* filePath, float jpegQuality) const override;
    bool AddBitmapToPhotoLibrary(PlatformBitmap* bitmap) const override;
    int GetTopStatusBarContentHeightInPixels() const override;
    float GetStandardFontSize() const override;
    void SetNativeProperty(lua_State* L, const char* key, int valueIndex) const override;
    int GetNativeProperty(lua_State* L, const char* key) const override;
    int PushSystemInfo(lua_State* L, const char* key) const override;

    // The pictures "saved to the photo album": a folder of the home, since
    // this system has no photo library.
    std::string GetPhotoLibraryFolder() const;

protected:
    void SetBadgeNumber(int number) const { fBadgeNumber = number; }

private:
    mutable IPhoneDeviceServices fDevice;
    mutable int fBadgeNumber;
    mutable bool fSupportsShakeToEdit;
    mutable bool fNetworkActivityIndicatorVisible;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEHOSTEDPLATFORM_H
