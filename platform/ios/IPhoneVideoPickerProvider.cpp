/*
 * Lets a game pick a video from the camera or an album. Show checks the source and hands the
 * request to IPhoneMediaProvider for a movie; its result comes back to DidPick, which builds a
 * MediaResult with a file URL, the file's size and its duration from FFmpeg and passes it to
 * DidDismiss to push to Lua. The provider keeps each URL string it hands out, so the pointer
 * placed in the result stays valid.
 */
#include "platform/ios/IPhoneVideoPickerProvider.h"

#include "Platform/MediaResult.h"
#include "platform/ios/kit/KitCameraSource.h"

#include "Audio/mixer/FFmpegLibrary.h"
#include "Core/Log.h"

#include <glib.h>

#include <sys/stat.h>

namespace Kel {

IPhoneVideoPickerProvider::IPhoneVideoPickerProvider(const LuaStateHandle& handle, const std::string& albumFolder,
                                                      std::function<KitGLView*()> view,
                                                      const std::string& temporaryFolder)
    : Super(handle), fMediaProvider(new IPhoneMediaProvider(albumFolder, std::move(view), temporaryFolder)), fUrls()
{
}

IPhoneVideoPickerProvider::~IPhoneVideoPickerProvider() = default;

bool IPhoneVideoPickerProvider::IsSourceTypeAvailable(int source)
{
    // Only the camera can be unavailable; every other source counts as available.
    return IPhoneMediaProvider::kCamera != IPhoneMediaProvider::SourceFor(source) || KitCameraSource::IsAvailable();
}

void IPhoneVideoPickerProvider::Show(int source, lua_State*, int maxDuration, int quality)
{
    if (!IsSourceTypeAvailable(source))
    {
        // An unavailable source ends the session at once and no picker is shown.
        EndSession();
        return;
    }
    fMediaProvider->Show(source, IPhoneMediaProvider::kMovie,
                         [this](const IPhoneMediaProvider::Result& result) { DidPick(result); }, maxDuration,
                         quality);
}

namespace {

// FFmpeg is loaded when a video is first picked, not with the program.
const FFmpegLibrary* GetDemuxer()
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    if (!ff)
    {
        // The warning is logged once per run, however many videos are picked.
        static bool warned = false;
        if (!warned)
        {
            warned = true;
            Kel_Log("WARNING: media picker: FFmpeg cannot be loaded; videos report no duration\n");
        }
    }
    return ff;
}

} // namespace

int IPhoneVideoPickerProvider::DurationOf(const std::string& path)
{
    const FFmpegLibrary* ff = GetDemuxer();
    if (!ff)
    {
        return 0;
    }
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // The file protocol is the only one allowed, so only local files can be opened.
    ff->av_dict_set(&options, "protocol_whitelist", "file", 0);
    int seconds = 0;
    if (0 == ff->avformat_open_input(&format, path.c_str(), nullptr, &options))
    {
        if (ff->avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0)
        {
            // The duration is in AV_TIME_BASE units and is cut to whole seconds: 90.7 seconds
            // gives 90. It stays 0 when the file cannot be opened or its duration is unknown.
            seconds = (int)(format->duration / AV_TIME_BASE);
        }
        ff->avformat_close_input(&format);
    }
    // Frees whatever options the open left unused, or the whole dictionary if the open failed.
    ff->av_dict_free(&options);
    return seconds;
}

void IPhoneVideoPickerProvider::DidPick(const IPhoneMediaProvider::Result& result)
{
    // Stays null and zero when nothing was picked or the file cannot be read, and is still pushed
    // that way.
    MediaResult media = { nullptr, 0, 0 };
    std::string url;
    struct stat info;
    if (result.picked && 0 == stat(result.path.c_str(), &info))
    {
        // A file URL, its name escaped (spaces, "#", "%" and the rest).
        gchar* escaped = g_filename_to_uri(result.path.c_str(), nullptr, nullptr);
        url = escaped ? escaped : "file://" + result.path;
        g_free(escaped);
        fUrls.push_back(url);
        // The URL's storage is the copy kept in fUrls, not the local string.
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
