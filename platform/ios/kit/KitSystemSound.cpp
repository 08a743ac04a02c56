/*
 * Loads a sound file wholly into memory under a numeric id, then plays it any number of times,
 * each play on its own output queue held in that sound's list of plays. When a queue reports that
 * it stopped, Finished takes it out of the list, frees it on a later main run loop turn and calls
 * the sound's completion. All state is the map of sounds by id and the next id; Create must come
 * before AddCompletion or Play.
 */
#include "platform/ios/kit/KitSystemSound.h"

#include "platform/ios/kit/KitAudioFile.h"
#include "platform/ios/kit/KitAudioQueue.h"
#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Kel {

KitSystemSound& KitSystemSound::Shared()
{
    // Made on first use and never deleted.
    static KitSystemSound* sShared = new KitSystemSound();
    return *sShared;
}

KitSystemSound::Id KitSystemSound::Create(const char* path)
{
    std::string error;
    std::unique_ptr<KitAudioFile> file = KitAudioFile::OpenForReading(path, error);
    if (!file)
    {
        return 0;
    }
    Sound sound;
    sound.format = file->GetDataFormat();
    const uint32_t chunk = 16384;
    // Room for one read of 16384 packets: with 4-byte packets, 65536 bytes.
    std::vector<uint8_t> part(static_cast<size_t>(chunk) * sound.format.bytesPerPacket);
    int64_t at = 0;
    for (;;)
    {
        const uint32_t got = file->ReadPackets(at, chunk, part.data());
        // Zero packets ends the read, at the file's end or on a failed read.
        if (0 == got)
        {
            break;
        }
        sound.data.insert(sound.data.end(), part.begin(), part.begin() + got * sound.format.bytesPerPacket);
        at += got;
    }
    // A file with no packets fails as an unreadable one does.
    if (sound.data.empty())
    {
        return 0;
    }
    // Ids start at 1, so 0 stays free to mean failure.
    const Id id = fNextId++;
    fSounds.emplace(id, std::move(sound));
    return id;
}

bool KitSystemSound::AddCompletion(Id id, Completion completion, void* user)
{
    auto found = fSounds.find(id);
    if (found == fSounds.end())
    {
        return false;
    }
    found->second.completion = completion;
    found->second.user = user;
    return true;
}

bool KitSystemSound::Play(Id id)
{
    auto found = fSounds.find(id);
    if (found == fSounds.end())
    {
        return false;
    }
    Sound& sound = found->second;
    std::unique_ptr<KitAudioQueue> play = KitAudioQueue::NewOutput(
        sound.format, nullptr, [this, id](KitAudioQueue& queue, bool running) {
            if (!running)
            {
                Finished(id, &queue);
            }
        });
    if (!play)
    {
        return false;
    }
    KitAudioQueueBuffer* buffer = play->AllocateBuffer(static_cast<uint32_t>(sound.data.size()));
    if (!buffer)
    {
        return false;
    }
    memcpy(buffer->data, sound.data.data(), sound.data.size());
    buffer->byteSize = buffer->capacity;
    play->EnqueueBuffer(buffer);
    play->Start();
    play->Stop(false); // plays what it holds, then reports its end
    sound.plays.push_back(std::move(play));
    return true;
}

size_t KitSystemSound::PlayingCount(Id id) const
{
    auto found = fSounds.find(id);
    return found == fSounds.end() ? 0 : found->second.plays.size();
}

void KitSystemSound::Finished(Id id, KitAudioQueue* play)
{
    auto found = fSounds.find(id);
    if (found == fSounds.end())
    {
        return;
    }
    Sound& sound = found->second;
    auto it = std::find_if(sound.plays.begin(), sound.plays.end(),
                           [play](const std::unique_ptr<KitAudioQueue>& p) { return p.get() == play; });
    if (it == sound.plays.end())
    {
        return;
    }
    // The queue is inside its own report: it goes in the next turn.
    KitAudioQueue* done = it->release();
    sound.plays.erase(it);
    KitRunLoop::Main().Post([done] { delete done; });
    if (sound.completion)
    {
        // Called after the play leaves the list, so PlayingCount no longer counts it; nothing
        // touches the sound afterwards.
        sound.completion(id, sound.user); // may dispose the sound
    }
}

void KitSystemSound::Dispose(Id id)
{
    // Destroys the sound's queues along with it, so no completion follows.
    fSounds.erase(id);
}

} // namespace Kel
