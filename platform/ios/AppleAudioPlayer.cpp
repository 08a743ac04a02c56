/*
 * Streams one sound file through an output queue. Load only records the path. Play opens the file
 * and builds a fresh queue whose output callback refills buffers from the file and whose running
 * callback reports completion; it then primes the buffers and starts the queue. fPlaying means the
 * file is still being read, and fPaused marks a halt by the caller so that the queue stopping
 * sends no completion. Stop, Pause and Resume act while either the file is being read or the queue
 * still runs.
 */
#include "platform/ios/AppleAudioPlayer.h"

#include "Audio/PlatformAudioSessionManager.h"
#include "Core/Log.h"
#include "platform/ios/kit/KitAudioFile.h"
#include "platform/ios/kit/KitAudioQueue.h"

namespace Kel {

void AppleAudioPlayer::ComputeBufferSize(const KitAudioStreamFormat& format, uint32_t maxPacketSize,
                                         uint32_t& bufferSize, uint32_t& packetsPerBuffer)
{
    const uint32_t kMaxSize = 0x10000;
    const uint32_t kMinSize = 0x4000;
    uint32_t size = 0;
    if (format.framesPerPacket > 0)
    {
        // Half a second of packets in bytes. For example, 44100 Hz with 1152 frames per packet and
        // a 1044-byte largest packet gives 44100/1152*0.5*1044 = 19982 bytes, which holds 19
        // packets.
        size = static_cast<uint32_t>(format.sampleRate / format.framesPerPacket * 0.5 * maxPacketSize);
    }
    else
    {
        // Without frames per packet the duration is unknown: the buffer is 64 KiB, or one packet
        // when a packet is larger.
        size = maxPacketSize <= kMaxSize ? kMaxSize : maxPacketSize;
    }
    // For example, a computed 100000 bytes with 4096-byte packets becomes 65536, which holds 16
    // packets; a computed 8000 is raised to 16384.
    if (size > kMaxSize && maxPacketSize < size)
    {
        size = kMaxSize;
    }
    else if (size < kMinSize)
    {
        size = kMinSize;
    }
    bufferSize = size;
    // A zero packet size yields zero packets, and OutputCallback then reads nothing.
    packetsPerBuffer = maxPacketSize ? size / maxPacketSize : 0;
}

AppleAudioPlayer::AppleAudioPlayer(const LuaStateHandle& handle)
:   Super(handle),
    fHasURL(false),
    fBuffers{ nullptr, nullptr },
    fBufferSize(0),
    fPacketsPerBuffer(0),
    fCurrentPacket(0),
    fPlaying(false),
    fPaused(false)
{
}

AppleAudioPlayer::~AppleAudioPlayer()
{
    // A running queue is halted at once before Unload releases it.
    if (fPlaying && fQueue)
    {
        fQueue->Stop(true);
    }
    Unload();
}

void AppleAudioPlayer::Unload()
{
    fHasURL = false;
    fURL.clear();
    fQueue.reset(); // disposes its buffers; nothing it posted runs any more
    fBuffers[0] = fBuffers[1] = nullptr;
    fFile.reset();
    fPlaying = false;
}

bool AppleAudioPlayer::Load(const char* filePath)
{
    // Loading over a loaded sound stops it and drops its file and queue first; a null path then
    // leaves the player empty and returns false.
    if (fHasURL)
    {
        Stop();
        Unload();
    }
    if (filePath)
    {
        fURL = filePath;
        fHasURL = true;
    }
    return fHasURL;
}

void AppleAudioPlayer::Play()
{
    if (!fHasURL)
    {
        return;
    }
    // Set when this call built a new queue, whose buffers must be primed before it starts.
    bool madeQueue = false;
    if (!fPlaying)
    {
        if (!fFile)
        {
            std::string error;
            fFile = KitAudioFile::OpenForReading(fURL.c_str(), error);
            if (!fFile)
            {
                Kel_Log("WARNING: media.playSound: cannot read '%s' (%s)\n", fURL.c_str(), error.c_str());
                Stop();
                Unload();
                return;
            }
            fDataFormat = fFile->GetDataFormat();
        }
        // A queue left from an earlier play is replaced. The open file is kept, and reading starts
        // again at packet 0.
        fQueue.reset();
        fBuffers[0] = fBuffers[1] = nullptr;
        fCurrentPacket = 0;
        // Both callbacks capture this, so the queue has to be released before the player goes, as
        // the destructor's Unload does.
        fQueue = KitAudioQueue::NewOutput(
            fDataFormat, [this](KitAudioQueue& queue, KitAudioQueueBuffer* buffer) { OutputCallback(queue, buffer); },
            [this](KitAudioQueue&, bool running) { RunningChanged(running); });
        // On failure fPlaying stays false and the file stays open for the next Play.
        if (!fQueue)
        {
            Kel_Log("WARNING: media.playSound: cannot play the format of '%s'\n", fURL.c_str());
            return;
        }
        fPlaying = true;
        fPaused = false;
        madeQueue = true;
    }

    // A player already playing keeps its buffers: Play then only resumes.
    if (fFile && madeQueue)
    {
        ComputeBufferSize(fDataFormat, fFile->GetMaximumPacketSize(), fBufferSize, fPacketsPerBuffer);
        // Each buffer is filled once by hand. If the file ends in the first buffer, OutputCallback
        // clears fPlaying and the second buffer is never allocated.
        for (KitAudioQueueBuffer*& buffer : fBuffers)
        {
            if (!fPlaying)
            {
                break;
            }
            buffer = fQueue->AllocateBuffer(fBufferSize);
            OutputCallback(*fQueue, buffer);
        }
    }
    if (madeQueue && !fPlaying)
    {
        // The whole file fit in the first buffers and the queue already
        // drains: it must still start, or a short sound is never heard.
        StartQueue();
        return;
    }
    // Resume clears fPaused and starts the queue only while IsSounding, so a paused player also
    // restarts through Play.
    Resume();
}

void AppleAudioPlayer::StartQueue()
{
    // The session is activated before every start, and the stored volume is applied to the queue
    // that was just started.
    PlatformAudioSessionManager::SharedInstance()->SetAudioSessionActive(true);
    if (fQueue)
    {
        fQueue->Start();
    }
    SetVolume(fVolume);
}

void AppleAudioPlayer::OutputCallback(KitAudioQueue& queue, KitAudioQueueBuffer* buffer)
{
    if (!fPlaying || !buffer || !fFile || 0 == fPacketsPerBuffer)
    {
        return;
    }
    // Returns the packets read from fCurrentPacket; zero means the end of the file.
    uint32_t packets = fFile->ReadPackets(fCurrentPacket, fPacketsPerBuffer, buffer->data);
    // A looping player rewinds and reads again into the same buffer, so playback has no gap and no
    // stop.
    if (0 == packets && fLoops)
    {
        fCurrentPacket = 0;
        packets = fFile->ReadPackets(fCurrentPacket, fPacketsPerBuffer, buffer->data);
    }
    if (packets > 0)
    {
        buffer->byteSize = packets * fDataFormat.bytesPerPacket;
        queue.EnqueueBuffer(buffer);
        fCurrentPacket += packets;
        return;
    }
    // End of file without looping: reading stops, and RunningChanged reports completion once the
    // queue has drained.
    fPlaying = false;
    queue.Stop(false); // what is queued still plays
}

void AppleAudioPlayer::RunningChanged(bool running)
{
    // Stop and Pause set fPaused before the queue halts, so only a natural end sends the
    // completion.
    if (!running && !fPaused)
    {
        NotificationCallback();
    }
}

bool AppleAudioPlayer::IsSounding() const
{
    return fPlaying || (fQueue && fQueue->IsRunning());
}

void AppleAudioPlayer::Stop()
{
    if (IsSounding())
    {
        // fPlaying goes false, so a later Play opens a new queue and reads from packet 0.
        fPlaying = false;
        fPaused = true;
        if (fQueue)
        {
            fQueue->Stop(true);
        }
    }
}

void AppleAudioPlayer::Pause()
{
    if (IsSounding())
    {
        if (fQueue)
        {
            fQueue->Pause();
        }
        fPaused = true;
    }
}

void AppleAudioPlayer::Resume()
{
    if (IsSounding())
    {
        fPaused = false;
        StartQueue();
    }
}

void AppleAudioPlayer::SetVolume(float volume)
{
    // Kept so that each StartQueue reapplies it, including to a queue made later.
    fVolume = volume;
    if (fQueue)
    {
        fQueue->SetVolume(volume);
    }
}

float AppleAudioPlayer::GetVolume() const
{
    // Without a queue the stored volume is reported.
    return fQueue ? fQueue->GetVolume() : fVolume;
}

} // namespace Kel
