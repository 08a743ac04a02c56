/*
 * Records microphone input into an AIFF file through an input queue. Start only asks for
 * permission. The answer reaches the recorder through a shared pointer that the destructor clears.
 * StartRecording then checks the path against the writable folders, creates the file, switches the
 * session to recording and starts three buffers circulating. InputCallback writes each filled
 * buffer at the running packet index and hands it back; Stop tears down the queue, closes the file
 * and restores the session category. RealPath and IsInsideFolders decide where a file may go by
 * comparing resolved paths.
 */
#include "platform/ios/AppleAudioRecorder.h"

#include "Audio/PlatformAudioSessionManager.h"
#include "Core/Log.h"
#include "platform/ios/kit/KitAudioFile.h"
#include "platform/ios/kit/KitAudioInputQueue.h"
#include "platform/ios/kit/KitAudioSession.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Kel {

namespace {

// The real path of a folder or of a file that may not exist yet (its
// folder must); empty when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    // realpath succeeds only for an existing path; a file not yet created falls through to
    // resolving its folder.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
    {
        return resolved;
    }
    struct stat link;
    // lstat finding the name means it exists but could not be resolved, such as a link to nowhere.
    // It is refused rather than joined by name, because the name would not be where the link
    // leads.
    if (0 == lstat(path.c_str(), &link))
    {
        return std::string(); // there, yet unresolved: a link to nowhere
    }
    const size_t slash = path.find_last_of('/');
    // For example, "rec.aif" gives folder ".", "/x.aif" gives "/", and "a/b.aif" gives "a".
    std::string folder = std::string::npos == slash ? "." : (0 == slash ? "/" : path.substr(0, slash));
    const std::string name = std::string::npos == slash ? path : path.substr(slash + 1);
    // A last component of ".", ".." or nothing cannot name a new file, so "dir/.." and "dir/" are
    // refused.
    if (name.empty() || "." == name || ".." == name || !realpath(folder.c_str(), resolved))
    {
        return std::string();
    }
    folder = resolved;
    // Avoids a double slash under the root: "/" and "x.aif" give "/x.aif".
    return ("/" == folder ? "" : folder) + "/" + name;
}

} // namespace

uint32_t AppleAudioRecorder::ComputeBufferSize(const KitAudioStreamFormat& format, uint32_t maxPacketSize)
{
    // A variable-size format, with bytesPerPacket 0, falls back to the largest packet.
    const uint32_t bytes = format.bytesPerPacket ? format.bytesPerPacket : maxPacketSize;
    // For example, 44100 Hz mono 16-bit gives 44100*2*0.5 = 44100 bytes, which is under the 65536
    // cap.
    const double size = format.sampleRate * bytes * 0.5;
    return static_cast<uint32_t>(std::min(size, 65536.0));
}

bool AppleAudioRecorder::IsInsideFolders(const char* path, const std::vector<std::string>& folders)
{
    if (!path || !*path)
    {
        return false;
    }
    const std::string file = RealPath(path);
    if (file.empty())
    {
        return false;
    }
    for (const std::string& f : folders)
    {
        // Empty or unresolvable folders are skipped, never treated as a match.
        const std::string folder = f.empty() ? std::string() : RealPath(f);
        if (folder.empty())
        {
            continue;
        }
        // The trailing slash keeps "/docs" from matching "/docs2/x", and the strict length test
        // rejects the folder itself.
        const std::string prefix = "/" == folder ? folder : folder + "/";
        if (file.size() > prefix.size() && 0 == file.compare(0, prefix.size(), prefix))
        {
            return true;
        }
    }
    return false;
}

AppleAudioRecorder::AppleAudioRecorder(const LuaStateHandle& handle, Kel_Allocator* allocator, const char* filePath,
                                       const std::vector<std::string>& writableFolders)
:   Super(handle, allocator, filePath),
    fWritableFolders(writableFolders),
    fBuffers{ nullptr, nullptr, nullptr },
    fBufferSize(0),
    fCurrentPacket(0),
    fStopRequested(false),
    fSelf(std::make_shared<AppleAudioRecorder*>(this))
{
}

AppleAudioRecorder::~AppleAudioRecorder()
{
    *fSelf = nullptr; // a permission answer still to come finds nothing
    if (fIsRecording)
    {
        Stop(); // restores the session's category too
    }
    fQueue.reset();
    fFile.reset();
}

void AppleAudioRecorder::Start()
{
    if (fIsRecording)
    {
        return;
    }
    fStopRequested = false;
    // The lambda holds a copy of the shared pointer, not this, so an answer arriving after
    // destruction finds null.
    std::shared_ptr<AppleAudioRecorder*> self = fSelf;
    KitAudioSession::Shared().RequestRecordPermission([self](bool granted) {
        if (*self)
        {
            (*self)->PermissionAnswered(granted);
        }
    });
}

void AppleAudioRecorder::PermissionAnswered(bool granted)
{
    // A Stop, or a recording already begun, in the meantime makes the answer start nothing.
    if (granted && !fIsRecording && !fStopRequested)
    {
        StartRecording();
    }
}

void AppleAudioRecorder::StartRecording()
{
    // Asks for mono 16-bit PCM at fSampleRate; the queue's actual format is read back after the
    // queue is created.
    fDataFormat = KitAudioStreamFormat::PCM16(fSampleRate, 1, true);
    const char* path = GetFilePath();
    // Without a path no file is made, and InputCallback drops the captured audio.
    if (path && *path)
    {
        if (!IsInsideFolders(path, fWritableFolders))
        {
            Kel_Log("WARNING: media.newRecording: '%s' is outside the game's documents, temporary, caches and "
                    "application support folders; nothing is recorded\n",
                    path);
            return;
        }
        std::string error;
        fFile = KitAudioFile::CreateAIFF(path, fDataFormat, error);
        if (!fFile)
        {
            Kel_Log("WARNING: media.newRecording: cannot create '%s' (%s)\n", path, error.c_str());
            return;
        }
    }

    // The session switches to recording only after the path checks pass, so a refused path leaves
    // it unchanged.
    PlatformAudioSessionManager::SharedInstance()->SetImplicitRecordingModeIfNecessary();

    fQueue = KitAudioInputQueue::NewInput(
        fDataFormat, [this](KitAudioInputQueue& queue, KitAudioQueueBuffer* buffer, uint32_t packets) {
            InputCallback(queue, buffer, packets);
        });
    if (!fQueue)
    {
        // Undoes the file and session steps when the queue cannot be made.
        fFile.reset();
        PlatformAudioSessionManager::SharedInstance()->RestoreAudioSessionCategoryIfNecessary();
        return;
    }
    // The queue's actual format decides the buffer size and how InputCallback counts packets.
    fDataFormat = fQueue->GetFormat();
    fBufferSize = ComputeBufferSize(fDataFormat, fQueue->GetMaximumPacketSize());
    // All three buffers are enqueued empty before the start, so capture has somewhere to go at
    // once.
    for (KitAudioQueueBuffer*& buffer : fBuffers)
    {
        buffer = fQueue->AllocateBuffer(fBufferSize);
        fQueue->EnqueueBuffer(buffer);
    }
    fCurrentPacket = 0;
    // Set only once the queue exists; a Stop before this point only records the request.
    fIsRecording = true;
    fQueue->Start();
}

void AppleAudioRecorder::InputCallback(KitAudioInputQueue& queue, KitAudioQueueBuffer* buffer, uint32_t packetCount)
{
    // When the queue reports no packet count, it is derived from the bytes: 44100 bytes at 2 bytes
    // a packet make 22050 packets.
    if (0 == packetCount && fDataFormat.bytesPerPacket > 0)
    {
        packetCount = buffer->byteSize / fDataFormat.bytesPerPacket;
    }
    // The index advances only on a successful write, so the next buffer is written over a failed
    // one.
    if (fFile && packetCount > 0 && fFile->WritePackets(fCurrentPacket, packetCount, buffer->data))
    {
        fCurrentPacket += packetCount;
    }
    // A stopped queue takes nothing back.
    queue.EnqueueBuffer(buffer);
}

void AppleAudioRecorder::Stop()
{
    if (!fIsRecording)
    {
        fStopRequested = true; // a permission answer still to come starts nothing
        return;
    }
    if (fQueue)
    {
        // The queue is stopped and released before the file is closed, so no callback reaches a
        // closed file.
        fQueue->Stop();
    }
    fQueue.reset();
    fBuffers[0] = fBuffers[1] = fBuffers[2] = nullptr;
    if (fFile)
    {
        fFile->Close();
        fFile.reset();
    }
    // Puts back the session category that StartRecording changed.
    PlatformAudioSessionManager::SharedInstance()->RestoreAudioSessionCategoryIfNecessary();
    fIsRecording = false;
}

} // namespace Kel
