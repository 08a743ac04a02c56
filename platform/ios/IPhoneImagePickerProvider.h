// Kel::IPhoneImagePickerProvider: the image provider of the application
// platform (media.show, selectPhoto, capturePhoto). The picture picked (a
// file from the chooser, or the camera's picture) is written to the
// destination path when one is given, as PNG for a ".png" ending and JPEG
// (best quality) for ".jpg" or ".jpeg", in any letter case; otherwise the
// "completion" event's "target" is a new image object showing it.
// "completed" is true only when a picture was picked and, with a
// destination, written: another ending or a failed write warns and
// reports false.
#ifndef KEL_PLATFORM_IOS_IPHONEIMAGEPICKERPROVIDER_H
#define KEL_PLATFORM_IOS_IPHONEIMAGEPICKERPROVIDER_H

#include "Platform/PlatformImageProvider.h"
#include "platform/ios/IPhoneMediaProvider.h"

#include <functional>
#include <memory>
#include <string>

namespace Kel {

class IPhoneImagePickerProvider : public PlatformImageProvider
{
public:
    typedef PlatformImageProvider Super;

public:
    IPhoneImagePickerProvider(const LuaStateHandle& handle, const std::string& albumFolder,
                              std::function<KitGLView*()> view);
    ~IPhoneImagePickerProvider() override;

public:
    bool IsSourceTypeAvailable(int source) override;
    bool IsSourceTypeAuthorized(int source) override;
    void Show(int source, const char* destinationPath, lua_State* L) override;

    // Writes RGBA rows to path by its ending; false (with a warning) for
    // another ending or a failed write.
    static bool WriteImage(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba);

private:
    void DidPick(const IPhoneMediaProvider::Result& result);

private:
    std::unique_ptr<IPhoneMediaProvider> fMediaProvider;
    std::string fDestinationPath;
    bool fHasDestination;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEIMAGEPICKERPROVIDER_H
