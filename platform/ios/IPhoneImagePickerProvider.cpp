/*
 * Picks an image through IPhoneMediaProvider. Show records an optional destination path, ends the
 * session at once for an unavailable source, and otherwise asks the media provider for an image,
 * whose result goes to DidPick. DidPick turns a camera frame (BGRA rows with a stride) or a picked
 * file into a KitImage. With a destination it writes the image there and reports "completed" only
 * if the write succeeds; without one the image becomes the event's target. PushImageCompletion
 * adds those fields to the listener's event.
 */
#include "platform/ios/IPhoneImagePickerProvider.h"

#include "platform/ios/AppleUIImageBitmap.h"
#include "platform/ios/kit/KitCameraSource.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitImageWriter.h"

#include "Core/Log.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

#include "lua.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Kel {

namespace {

std::string LowerEnding(const std::string& path)
{
    // The lowercased text after the last dot of the last path part: "x/Photo.JPG" gives "jpg",
    // while "/a.b/c" gives "".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (std::string::npos == dot || (std::string::npos != slash && dot < slash))
    {
        return std::string();
    }
    std::string ending = path.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return (char)tolower(c); });
    return ending;
}

struct ImageCompletion
{
    std::shared_ptr<KitImage> image; // the event's target; null for none
    bool completed;
};

void PushImageCompletion(lua_State* L, void* data)
{
    const ImageCompletion& c = *static_cast<const ImageCompletion*>(data);
    // The target is set only when there is an image and the runtime is found; each value is pushed
    // and then stored into the table just below it.
    Runtime* runtime = c.image ? LuaContext::GetRuntime(L) : nullptr;
    if (runtime)
    {
        Display& display = runtime->GetDisplay();
        PlatformBitmap* bitmap = new AppleUIImageBitmap(KitUIImage{ c.image, KitUIImage::kUp }, false);
        BitmapPaint* paint = BitmapPaint::NewBitmapFromPlatformBitmap(display.GetTextureFactory(), bitmap, false);
        if (paint && LuaLibDisplay::PushImage(L, nullptr, paint, display, nullptr, nullptr))
        {
            lua_setfield(L, -2, "target");
        }
    }
    lua_pushboolean(L, c.completed);
    lua_setfield(L, -2, "completed");
}

} // namespace

IPhoneImagePickerProvider::IPhoneImagePickerProvider(const LuaStateHandle& handle, const std::string& albumFolder,
                                                      std::function<KitGLView*()> view)
    : Super(handle), fMediaProvider(new IPhoneMediaProvider(albumFolder, std::move(view))), fDestinationPath(), fHasDestination(false)
{
}

IPhoneImagePickerProvider::~IPhoneImagePickerProvider() = default;

bool IPhoneImagePickerProvider::IsSourceTypeAvailable(int source)
{
    // Only the camera needs a check; every other source counts as available.
    return IPhoneMediaProvider::kCamera != IPhoneMediaProvider::SourceFor(source) || KitCameraSource::IsAvailable();
}

bool IPhoneImagePickerProvider::IsSourceTypeAuthorized(int source)
{
    // Nothing here asks the user's leave: what is there may be used.
    return IsSourceTypeAvailable(source);
}

void IPhoneImagePickerProvider::Show(int source, const char* destinationPath, lua_State*)
{
    // The flag keeps an empty destination apart from none given.
    fHasDestination = nullptr != destinationPath;
    fDestinationPath = destinationPath ? destinationPath : "";
    if (!IsSourceTypeAvailable(source))
    {
        // An unavailable source ends the session without DidPick.
        EndSession();
        return;
    }
    fMediaProvider->Show(source, IPhoneMediaProvider::kImage,
                         [this](const IPhoneMediaProvider::Result& result) { DidPick(result); });
}

bool IPhoneImagePickerProvider::WriteImage(const std::string& path, uint32_t width, uint32_t height,
                                           const uint8_t* rgba)
{
    const std::string ending = LowerEnding(path);
    std::string error;
    bool written = false;
    if ("png" == ending)
    {
        written = KitImageWriter::WritePNG(path.c_str(), width, height, rgba, error);
    }
    else if ("jpg" == ending || "jpeg" == ending)
    {
        written = KitImageWriter::WriteJPEG(path.c_str(), width, height, rgba, 1.0f, error);
    }
    else
    {
        Kel_Log("WARNING: media picker: the destination '%s' ends neither in .png nor in .jpg or .jpeg: "
                "nothing is written\n",
                path.c_str());
        return false;
    }
    if (!written)
    {
        Kel_Log("WARNING: media picker: cannot write '%s' (%s)\n", path.c_str(), error.c_str());
    }
    return written;
}

void IPhoneImagePickerProvider::DidPick(const IPhoneMediaProvider::Result& result)
{
    ImageCompletion completion = { nullptr, false };
    std::shared_ptr<KitImage> image;
    std::vector<uint8_t> rgba;
    // A nonzero frame number means a camera frame came back. Its BGRA rows, read at their stride,
    // become packed RGBA with bytes 0 and 2 swapped.
    if (result.picked && result.frame.number)
    {
        const KitCameraSource::Frame& f = result.frame;
        rgba.resize((size_t)f.width * f.height * 4);
        for (uint32_t y = 0; y < f.height; y++)
        {
            const uint8_t* in = &f.pixels[(size_t)y * f.stride];
            uint8_t* out = &rgba[(size_t)y * f.width * 4];
            for (uint32_t x = 0; x < f.width; x++, in += 4, out += 4)
            {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        image = KitImage::CreateWithPixels(f.width, f.height, rgba.data());
    }
    else if (result.picked)
    {
        image = KitImage::CreateWithContentsOfFile(result.path.c_str());
        if (!image)
        {
            Kel_Log("WARNING: media picker: '%s' is no picture that can be read\n", result.path.c_str());
        }
    }
    if (image && fHasDestination)
    {
        // A picked file has no pixels yet and is decoded here. A camera frame's RGBA is reused.
        if (rgba.empty())
        {
            rgba.resize((size_t)image->Width() * image->Height() * 4);
            if (!image->DecodeRGBA(rgba.data()))
            {
                rgba.clear();
                Kel_Log("WARNING: media picker: '%s' is damaged\n", result.path.c_str());
            }
        }
        // With a destination, the event carries no target, only whether the write worked.
        completion.completed =
            !rgba.empty() && WriteImage(fDestinationPath, image->Width(), image->Height(), rgba.data());
    }
    else if (image)
    {
        completion.image = image;
        completion.completed = true;
    }
    // Cleared before the dismissal so that the next Show starts afresh. When nothing was picked,
    // the event has completed false and no target.
    fHasDestination = false;
    fDestinationPath.clear();
    DidDismiss(&PushImageCompletion, &completion);
}

} // namespace Kel
