// Kel::VideoPlaybackClock: where a playing video is, for the native video
// view and the full-screen player alike.
//
// While the video's sound plays through a sound device, the time heard is
// the clock: the picture shown is the one due at the sound the listener
// hears now, so a busy machine that lets the sound lag makes the picture
// wait for it (and a sound device that plays slower or faster is followed).
// Before any of the sound is heard the position holds; once all of it was
// heard (a sound shorter than the picture) the platform's clock carries on
// from there. Without sound, or without a sound device, the platform's
// monotonic clock moves the position by the time passed.
//
// In a stepped run (the kit's clock stepped) the stepped clock is the
// clock, sound or not: each frame then moves exactly one frame interval
// and waits for its picture, so what a frame shows is the same on every
// machine.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_VIDEOPLAYBACKCLOCK_H
#define KEL_PLATFORM_IOS_VIDEOPLAYBACKCLOCK_H

namespace Kel {

class VideoSoundOutput;

class VideoPlaybackClock
{
public:
    VideoPlaybackClock();

    // Moves the position on to now; sound is the video's sound output, if
    // any. Called each frame or tick, playing or not.
    void Update(bool playing, VideoSoundOutput* sound);
    // Seconds into the video (a seek or a load).
    void SetPosition(double seconds);
    double GetPosition() const { return fPosition; }

private:
    double fPosition;
    double fLastClock; // the platform's clock at the last update, -1: none
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_VIDEOPLAYBACKCLOCK_H
