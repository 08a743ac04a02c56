// Kel::LuaLibMedia: the `media` Lua library. Event sounds and the one
// streamed sound through the platform's own players, the full-screen video
// player, the photo and video pickers and camera, saving to the photo album
// and audio recording. Every function drives an object the platform makes;
// a platform without it makes the function do nothing.
#ifndef KEL_PLATFORM_LUALIBMEDIA_H
#define KEL_PLATFORM_LUALIBMEDIA_H

struct lua_State;

namespace Kel {

class String;

class LuaLibMedia
{
public:
    // "media.EventSound" and "media.AudioRecorder": the userdata metatables.
    static const char kEventSoundMetatableName[];
    static const char kAudioRecorderMetatableName[];
    // A recorder's sample rate must lie in [1, kMaxSampleRate].
    enum { kMaxSampleRate = 192000 };

    // Registers the table `media`, its constants and the two metatables.
    static int Open(lua_State* L);

    // Reads a media name at index (index moves past it) and an optional
    // light userdata after it: media.RemoteSource sets isRemote and the name
    // is answered as it is (a URL); any other is a directory constant. A
    // file name is resolved with the platform into out. Null when there is
    // no name or no platform.
    static const char* GetMediaPath(lua_State* L, int& index, String& out, bool& isRemote);

    // The source of a source constant (PhotoLibrary 0, Camera 1,
    // SavedPhotosAlbum 2); 0 for any other value.
    static int ToSource(lua_State* L, int index);
};

} // namespace Kel

#endif // KEL_PLATFORM_LUALIBMEDIA_H
