// Kel::IPhoneVideoPickerProvider: the video provider of the application
// platform (media.selectVideo, captureVideo). A picked video's
// "completion" carries its file URL, its duration in whole seconds (as
// FFmpeg reads it; left out when 0) and its size in bytes. Every URL
// picked is kept for the provider's lifetime. The camera source records a
// video (an .mp4 in the temporary folder) on the player's capture screen,
// stopped by the user or at the maximum duration, at the quality asked.
#ifndef KEL_PLATFORM_IOS_IPHONEVIDEOPICKERPROVIDER_H
#define KEL_PLATFORM_IOS_IPHONEVIDEOPICKERPROVIDER_H

#include "Platform/PlatformVideoProvider.h"
#include "platform/ios/IPhoneMediaProvider.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class IPhoneVideoPickerProvider : public PlatformVideoProvider
{
public:
    typedef PlatformVideoProvider Super;

public:
    // temporaryFolder: where videos recorded from the camera go.
    IPhoneVideoPickerProvider(const LuaStateHandle& handle, const std::string& albumFolder,
                              std::function<KitGLView*()> view, const std::string& temporaryFolder);
    ~IPhoneVideoPickerProvider() override;

public:
    bool IsSourceTypeAvailable(int source) override;
    void Show(int source, lua_State* L, int maxDuration, int quality) override;

    // Whole seconds of the video at path; 0 when unknown.
    static int DurationOf(const std::string& path);

    const std::vector<std::string>& GetUrls() const { return fUrls; }

private:
    void DidPick(const IPhoneMediaProvider::Result& result);

private:
    std::unique_ptr<IPhoneMediaProvider> fMediaProvider;
    std::vector<std::string> fUrls;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEVIDEOPICKERPROVIDER_H
