#include "platform/ios/IPhoneVideoPickerProvider.h"

#include "Platform/MediaResult.h"
#include "platform/ios/kit/KitCameraSource.h"

#include "Log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <dlfcn.h>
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
    return IPhoneMediaProvider::kCamera != IPhoneMediaProvider::SourceFor(source) || KitCameraSource::IsAvailable();
}

void IPhoneVideoPickerProvider::Show(int source, lua_State*, int maxDuration, int quality)
{
    if (!IsSourceTypeAvailable(source))
    {
        EndSession();
        return;
    }
    fMediaProvider->Show(source, IPhoneMediaProvider::kMovie,
                         [this](const IPhoneMediaProvider::Result& result) { DidPick(result); }, maxDuration,
                         quality);
}

namespace {

#define KEL_PICKER_STRING2(x) #x
#define KEL_PICKER_STRING(x) KEL_PICKER_STRING2(x)

// FFmpeg is loaded when a video is first picked, not with the program (the
// engine loads it only when something needs it).
struct Demuxer
{
    decltype(&avformat_open_input) open = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) close = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;

    bool Load()
    {
        void* format = dlopen("libavformat.so." KEL_PICKER_STRING(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        void* util = dlopen("libavutil.so." KEL_PICKER_STRING(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!format || !util)
        {
            return false;
        }
        open = (decltype(open))dlsym(format, "avformat_open_input");
        findStreamInfo = (decltype(findStreamInfo))dlsym(format, "avformat_find_stream_info");
        close = (decltype(close))dlsym(format, "avformat_close_input");
        dictSet = (decltype(dictSet))dlsym(util, "av_dict_set");
        dictFree = (decltype(dictFree))dlsym(util, "av_dict_free");
        return open && findStreamInfo && close && dictSet && dictFree;
    }
};

const Demuxer* GetDemuxer()
{
    static Demuxer demuxer;
    static const bool loaded = demuxer.Load();
    if (!loaded)
    {
        static bool warned = false;
        if (!warned)
        {
            warned = true;
            Kel_Log("WARNING: media picker: FFmpeg cannot be loaded; videos report no duration\n");
        }
        return nullptr;
    }
    return &demuxer;
}

} // namespace

int IPhoneVideoPickerProvider::DurationOf(const std::string& path)
{
    const Demuxer* ff = GetDemuxer();
    if (!ff)
    {
        return 0;
    }
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    ff->dictSet(&options, "protocol_whitelist", "file", 0);
    int seconds = 0;
    if (0 == ff->open(&format, path.c_str(), nullptr, &options))
    {
        if (ff->findStreamInfo(format, nullptr) >= 0 && format->duration > 0)
        {
            seconds = (int)(format->duration / AV_TIME_BASE);
        }
        ff->close(&format);
    }
    ff->dictFree(&options);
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
