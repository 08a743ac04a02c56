/*
 * Shows a video, decoded by an FFmpegVideoDecoder, in a native overlay view and exposes it to Lua
 * as properties and the methods load, play, pause and seek. Each scene frame, QueueUpdate moves a
 * VideoPlaybackClock, driven by the VideoSoundOutput when there is one. It takes the picture due
 * at the clock's position into fPicture, and the view's content drawer scales that picture into
 * the view. "ready", "failed" and "ended" events are posted to the main run loop by Dispatch,
 * never sent inside the frame. Load, Seek and Play reset the flags that keep each event to once
 * per view, load or end.
 */
#include "platform/ios/IPhoneNativeVideo.h"

#include "platform/ios/VideoSoundOutput.h"

#include "platform/ios/kit/KitOverlay.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/String.h"
#include "Display/Scene/Display.h"
#include "Events/VideoEvent.h"
#include "Platform/LuaLibMedia.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

#include <algorithm>
#include <cstring>

namespace Kel {

namespace {

// How long a frame of a stepped run waits for the source or the picture
// due at its time.
const double kPictureWait = 2.0;

// Argument 1 must be a proxy with the video vtable; the dynamic_cast turns any other native object
// into null, so each method below does nothing for it.
IPhoneNativeVideo* MethodObject(lua_State* L)
{
    PlatformDisplayObject* object =
        PlatformDisplayObject::ToNativeObject(L, 1, &PlatformDisplayObject::GetVideoObjectProxyVTable());
    return dynamic_cast<IPhoneNativeVideo*>(object);
}

// Only a string argument 2 is taken; an empty or unresolved media path loads nothing and leaves
// the current video in place.
int load(lua_State* L)
{
    IPhoneNativeVideo* video = MethodObject(L);
    if (!video || !lua_isstring(L, 2))
    {
        return 0;
    }
    int index = 2;
    String resolved;
    bool isRemote = false;
    const char* path = LuaLibMedia::GetMediaPath(L, index, resolved, isRemote);
    if (path && *path)
    {
        video->Load(path, isRemote);
    }
    return 0;
}

int play(lua_State* L)
{
    if (IPhoneNativeVideo* video = MethodObject(L))
    {
        video->Play();
    }
    return 0;
}

int pause(lua_State* L)
{
    if (IPhoneNativeVideo* video = MethodObject(L))
    {
        video->Pause();
    }
    return 0;
}

int seek(lua_State* L)
{
    if (IPhoneNativeVideo* video = MethodObject(L))
    {
        // A missing or non-number argument seeks to 0.
        const double seconds = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
        // NaN goes to the start.
        video->Seek(seconds == seconds ? seconds : 0.0);
    }
    return 0;
}

const char* const kFillModes[] = { "letterbox", "zoomEven", "zoomStretch" };

} // namespace

// Nothing is decoded until Load, and the view exists only after Initialize.
IPhoneNativeVideo::IPhoneNativeVideo(const Rect& bounds)
:   Super(bounds),
    fDisplay(nullptr),
    fHasPicture(false),
    fPlaying(false),
    fReadySent(false),
    fFailedSent(false),
    fEndedSent(false),
    fDidEnd(false),
    fIsMuted(false),
    fToggle(false),
    fFillMode(kLetterbox)
{
}

IPhoneNativeVideo::~IPhoneNativeVideo()
{
    // The sound output goes before the decoder member it was built from.
    StopSound();
    if (fDisplay)
    {
        fDisplay->GetScene().RemoveUpdatable(this);
    }
    // Dispatch's queued lambdas capture this, so any still pending are dropped here.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

const LuaProxyVTable& IPhoneNativeVideo::ProxyVTable() const
{
    return PlatformDisplayObject::GetVideoObjectProxyVTable();
}

bool IPhoneNativeVideo::Initialize()
{
    KitOverlay* view = MakeView();
    if (!view)
    {
        return false;
    }
    view->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    // The drawer is called by the view with its pixel buffer; it reads fPicture and fFillMode,
    // which QueueUpdate and SetValueForKey change. Returning false with no picture leaves the
    // black background.
    view->SetContentDrawer([this](uint8_t* rgba, int width, int height, int stride) {
        return fHasPicture && DrawPicture(fPicture, fFillMode, rgba, width, height, stride);
    });
    return true;
}

void IPhoneNativeVideo::Load(const char* pathOrUrl, bool isRemote)
{
    // Events still queued for the previous video are dropped so they cannot reach Lua after the
    // new load.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    StopSound();
    fDecoder.reset(new FFmpegVideoDecoder(pathOrUrl, isRemote));
    // The old picture is not shown for the new source; the view draws its background until the
    // first new picture arrives.
    fHasPicture = false;
    fClock.SetPosition(0.0);
    fPlaying = false;
    // "ready" comes once in the view's life, for its first video; each load
    // reports its own "failed".
    fFailedSent = false;
    fEndedSent = false;
    if (GetView())
    {
        GetView()->SetNeedsDisplay();
    }
}

void IPhoneNativeVideo::Play()
{
    // fDidEnd is true only while Dispatch runs the "ended" listeners.
    if (fDidEnd)
    {
        // From inside the "ended" listener: from the start. Later, the
        // position stays where it is, at the end.
        Seek(0.0);
    }
    fPlaying = true;
    StartSound();
}

void IPhoneNativeVideo::Pause()
{
    fPlaying = false;
    // The output is kept, so a later Play resumes it where it stopped.
    if (fSound)
    {
        fSound->Pause();
    }
}

void IPhoneNativeVideo::StartSound()
{
    if (!fSound && fDecoder)
    {
        // Nothing before the source opened: tried again each frame.
        fSound = VideoSoundOutput::New(*fDecoder);
    }
    if (fSound)
    {
        fSound->SetMuted(fIsMuted);
        fSound->Start();
    }
}

void IPhoneNativeVideo::StopSound()
{
    fSound.reset();
}

// Clamps to [0, total] once the duration is known, e.g. total 10: 12 gives 10 and -3 gives 0;
// before the source is ready (total 0), only negatives are clamped. Clearing fEndedSent lets
// "ended" fire again after reaching the end a second time.
void IPhoneNativeVideo::Seek(double seconds)
{
    fDidEnd = false;
    fEndedSent = false;
    const double total = TotalTime();
    const double to = std::max(0.0, total > 0.0 ? std::min(seconds, total) : seconds);
    fClock.SetPosition(to);
    if (fDecoder)
    {
        fDecoder->Seek(to);
    }
    if (fSound && fDecoder)
    {
        // The sound already queued is of the old place: a new output, made
        // before the old one goes so that the sound device stays open.
        std::unique_ptr<VideoSoundOutput> fresh = VideoSoundOutput::New(*fDecoder);
        fSound = std::move(fresh);
        if (fSound)
        {
            fSound->SetMuted(fIsMuted);
            if (fPlaying)
            {
                fSound->Start();
            }
        }
    }
}

double IPhoneNativeVideo::TotalTime() const
{
    // 0 until the decoder reports kReady, also for a failed or still opening source.
    return fDecoder && FFmpegVideoDecoder::kReady == fDecoder->GetState() ? fDecoder->GetDuration() : 0.0;
}

void IPhoneNativeVideo::Dispatch(int phase)
{
    // Dispatched in the run loop's next turn, outside the display's frame.
    KitRunLoop::Main().PerformAfterDelay(this, 0.0, [this, phase] {
        if (VideoEvent::kEnded == phase)
        {
            fDidEnd = true;
        }
        DispatchEventWithTarget(VideoEvent(phase));
        // Cleared as soon as the listeners return, so a Play made later does not rewind.
        fDidEnd = false;
    });
}

void IPhoneNativeVideo::Preinitialize(const Display& display)
{
    Super::Preinitialize(display);
    fDisplay = &display;
    // Registers for QueueUpdate each frame; the destructor removes it through fDisplay.
    display.GetScene().AddUpdatable(this);
}

void IPhoneNativeVideo::QueueUpdate()
{
    // On real time the position holds until the source has opened: a busy
    // machine opening it slowly would otherwise move the picture on (to the
    // end, even) before the sound, which is the clock, could begin.
    const bool opening = fDecoder && !KitClock::IsStepped() && FFmpegVideoDecoder::kLoading == fDecoder->GetState();
    fClock.Update(fPlaying && !opening, fSound.get());
    if (!fDecoder)
    {
        return;
    }
    // On a stepped clock the frame waits for the source to open (and, below,
    // for its picture), so what a frame shows does not depend on how busy
    // the machine is.
    const FFmpegVideoDecoder::State state =
        KitClock::IsStepped() ? fDecoder->WaitWhileLoading(kPictureWait) : fDecoder->GetState();
    // Reported once per load (Load clears fFailedSent), and playback stops so no sound is retried.
    if (FFmpegVideoDecoder::kFailed == state)
    {
        if (!fFailedSent)
        {
            fFailedSent = true;
            fPlaying = false;
            Dispatch(VideoEvent::kFailed);
        }
        return;
    }
    if (FFmpegVideoDecoder::kReady != state)
    {
        return;
    }
    if (!fReadySent)
    {
        fReadySent = true;
        Dispatch(VideoEvent::kReady);
    }
    // Covers a Play made before the source opened, when StartSound could not build an output yet.
    if (fPlaying && !fSound)
    {
        StartSound();
    }
    const double total = fDecoder->GetDuration();
    // Keeps the reported currentTime from running past the duration while the clock still moves.
    if (total > 0.0 && fClock.GetPosition() > total)
    {
        fClock.SetPosition(total);
    }
    const double position = fClock.GetPosition();
    FFmpegVideoDecoder::Picture picture;
    // With no wait (real time) it may return false when the picture is not decoded yet; the
    // previous picture then stays on screen.
    if (fDecoder->PictureAt(position, picture, KitClock::IsStepped() ? kPictureWait : 0.0))
    {
        fPicture = std::move(picture);
        fHasPicture = true;
        if (GetView())
        {
            GetView()->SetNeedsDisplay();
        }
    }
    // Fires on the first frame at or past the end while playing. Clearing fPlaying stops the clock
    // there, and fEndedSent stops a repeat until Seek or Load.
    if (fPlaying && total > 0.0 && position >= total && !fEndedSent)
    {
        fPlaying = false;
        fEndedSent = true;
        // The sound is left to play out what was decoded (it may be a
        // little behind the picture); silence follows.
        Dispatch(VideoEvent::kEnded);
    }
}

// Each view pixel samples its nearest source pixel. E.g. a 640x360 picture in a 320x320 view:
// letterbox scales by min(0.5, 0.889) = 0.5, drawn 320x180 with top 70, rows above 70 and below
// 250 black. zoomEven scales by 0.889, drawn about 569 wide with left about -124, so the sides are
// cropped. zoomStretch scales x by 0.5 and y by 0.889.
bool IPhoneNativeVideo::DrawPicture(const FFmpegVideoDecoder::Picture& picture, int fillMode, uint8_t* rgba,
                                    int width, int height, int stride)
{
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.empty())
    {
        return false;
    }
    const double sx = double(width) / picture.width;
    const double sy = double(height) / picture.height;
    double scaleX = sx, scaleY = sy;
    if (kLetterbox == fillMode)
    {
        scaleX = scaleY = std::min(sx, sy);
    }
    else if (kZoomEven == fillMode)
    {
        scaleX = scaleY = std::max(sx, sy);
    }
    const double drawnWidth = picture.width * scaleX;
    const double drawnHeight = picture.height * scaleY;
    const double left = (width - drawnWidth) * 0.5;
    const double top = (height - drawnHeight) * 0.5;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = rgba + size_t(y) * stride;
        const int py = int((y + 0.5 - top) / scaleY);
        for (int x = 0; x < width; ++x)
        {
            uint8_t* out = row + x * 4;
            const int px = int((x + 0.5 - left) / scaleX);
            // int() truncates toward zero, so a sample slightly before the top or left edge (e.g.
            // -0.4) would give index 0; the y + 0.5 < top and x + 0.5 < left tests make those
            // black too.
            if (y + 0.5 < top || x + 0.5 < left || py < 0 || px < 0 || py >= picture.height || px >= picture.width)
            {
                out[0] = out[1] = out[2] = 0;
                out[3] = 255;
                continue;
            }
            const uint8_t* in = picture.rgba.data() + (size_t(py) * picture.width + px) * 4;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Output is always opaque; the picture's alpha is not used.
            out[3] = 255;
        }
    }
    return true;
}

int IPhoneNativeVideo::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    if (0 == std::strcmp(key, "currentTime"))
    {
        lua_pushnumber(L, fClock.GetPosition());
        return 1;
    }
    if (0 == std::strcmp(key, "totalTime"))
    {
        lua_pushnumber(L, TotalTime());
        return 1;
    }
    if (0 == std::strcmp(key, "isMuted"))
    {
        lua_pushboolean(L, fIsMuted);
        return 1;
    }
    if (0 == std::strcmp(key, "isPaused"))
    {
        lua_pushboolean(L, !fPlaying);
        return 1;
    }
    if (0 == std::strcmp(key, "isToggleEnabled"))
    {
        lua_pushboolean(L, fToggle);
        return 1;
    }
    if (0 == std::strcmp(key, "fillMode"))
    {
        // fFillMode only ever holds 0 to 2, set by SetValueForKey, so it indexes kFillModes in
        // range.
        lua_pushstring(L, kFillModes[fFillMode]);
        return 1;
    }
    const struct
    {
        const char* name;
        lua_CFunction f;
    } kMethods[] = { { "load", KEL_LUA_CHECKED(load) }, { "play", KEL_LUA_CHECKED(play) }, { "pause", KEL_LUA_CHECKED(pause) }, { "seek", KEL_LUA_CHECKED(seek) } };
    for (const auto& method : kMethods)
    {
        if (0 == std::strcmp(key, method.name))
        {
            lua_pushcfunction(L, method.f);
            return 1;
        }
    }
    // Keys not matched here fall to the common native display object keys.
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeVideo::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    if (0 == std::strcmp(key, "isMuted"))
    {
        fIsMuted = lua_toboolean(L, valueIndex);
        if (fSound)
        {
            fSound->SetMuted(fIsMuted);
        }
        return true;
    }
    if (0 == std::strcmp(key, "isToggleEnabled"))
    {
        fToggle = lua_toboolean(L, valueIndex);
        return true;
    }
    if (0 == std::strcmp(key, "fillMode"))
    {
        // Any non-string or unknown name selects letterbox.
        const char* mode = lua_type(L, valueIndex) == LUA_TSTRING ? lua_tostring(L, valueIndex) : "";
        fFillMode = kLetterbox;
        if (0 == std::strcmp(mode, "zoomEven"))
        {
            fFillMode = kZoomEven;
        }
        else if (0 == std::strcmp(mode, "zoomStretch"))
        {
            fFillMode = kZoomStretch;
        }
        if (GetView())
        {
            GetView()->SetNeedsDisplay();
        }
        return true;
    }
    // Read-only and method keys report the set as handled, so it is ignored and not passed to
    // Super.
    if (0 == std::strcmp(key, "isPaused") || 0 == std::strcmp(key, "load") || 0 == std::strcmp(key, "play")
        || 0 == std::strcmp(key, "pause") || 0 == std::strcmp(key, "seek"))
    {
        return true;
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

} // namespace Kel
