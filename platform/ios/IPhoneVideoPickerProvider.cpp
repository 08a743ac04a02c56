#include "platform/ios/IPhoneVideoPickerProvider.h"

#include "Platform/MediaResult.h"

#include "Log.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

namespace Kel {

IPhoneVideoPickerProvider::IPhoneVideoPickerProvider(const LuaStateHandle& handle, const std::string& albumFolder,
                                                      std::function<KitGLView*()> view)
    : Super(handle), fMediaProvider(new IPhoneMediaProvider(albumFolder, std::move(view))), fUrls()
{
}

IPhoneVideoPickerProvider::~IPhoneVideoPickerProvider() = default;

bool IPhoneVideoPickerProvider::IsSourceTypeAvailable(int source)
{
    // Recording video from the camera is not built: only library sources.
    return IPhoneMediaProvider::kCamera != IPhoneMediaProvider::SourceFor(source);
}

void IPhoneVideoPickerProvider::Show(int source, lua_State*, int, int)
{
    if (!IsSourceTypeAvailable(source))
    {
        EndSession();
        return;
    }
    fMediaProvider->Show(source, IPhoneMediaProvider::kMovie,
                         [this](const IPhoneMediaProvider::Result& result) { DidPick(result); });
}

int IPhoneVideoPickerProvider::DurationOf(const std::string& path)
{
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int seconds = 0;
    if (0 == avformat_open_input(&format, path.c_str(), nullptr, &options))
    {
        if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0)
        {
            seconds = (int)(format->duration / AV_TIME_BASE);
        }
        avformat_close_input(&format);
    }
    av_dict_free(&options);
    return seconds;
}

void IPhoneVideoPickerProvider::DidPick(const IPhoneMediaProvider::Result& result)
{
    MediaResult media = { nullptr, 0, 0 };
    std::string url;
    struct stat info;
    if (result.picked && 0 == stat(result.path.c_str(), &info))
    {
        url = "file://" + result.path;
        fUrls.push_back(url);
        media.url = fUrls.back().c_str();
        media.fileSize = (int64_t)info.st_size;
        media.duration = DurationOf(result.path);
    }
    else if (result.picked)
    {
        Kel_Log("WARNING: media picker: '%s' cannot be read\n", result.path.c_str());
    }
    DidDismiss(&MediaResult::Push, &media);
}

} // namespace Kel
