/*
 * Decodes a local file or an http(s) URL on its own thread into a queue of RGBA pictures. When the
 * source has sound, it also fills a buffer of interleaved 16-bit samples at kAudioRate and
 * kAudioChannels. The constructor starts Run at once. Every shared field is guarded by fMutex, and
 * each change is announced on fChanged, which both the worker and the callers wait on. Callers
 * wait through WaitWhileLoading, then pull pictures by time with PictureAt and sound with
 * ReadAudio. Seek clears both buffers and leaves a request that the worker takes up when it next
 * wakes. The destructor sets fStop and joins the thread.
 */
#include "platform/ios/FFmpegVideoDecoder.h"

#include "Network/KitHttpClient.h"

#include "Audio/mixer/FFmpegLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace Kel {

namespace {

// Pictures decoded ahead of the one shown.
const size_t kQueueLength = 8;
// Decoded sound kept ahead at most.
const int kMaxAudioSeconds = 4;
// While less sound than this is decoded ahead, reading goes on past a full
// picture queue (the pictures' packets then wait undecoded, up to
// kMaxPendingPackets of them).
const size_t kAudioLowSamples = size_t(FFmpegVideoDecoder::kAudioRate) * FFmpegVideoDecoder::kAudioChannels;
// kAudioLowSamples is one second of sound, that is rate times channels samples. While less than
// that is buffered, reading runs ahead past a full picture queue. At this many pending packets,
// soundLow turns false and the reader waits for pictures to be taken.
const size_t kMaxPendingPackets = 900;

// The CA file a remote video's TLS trusts: empty for the system's own
// trust, else (when the kit's HTTP client is given an extra CA file) the
// system bundle followed by that file, the trust the HTTP client has, held
// in memory and named by its descriptor's path. Made once per extra file.
std::string TrustedCAFile()
{
    // These statics are shared by every decoder thread, hence the mutex. sExtra remembers which
    // extra file sPath was built for, so a changed environment value builds a new memory file.
    static std::mutex sMutex;
    static std::string sExtra;
    static std::string sPath;
    const char* extra = getenv(KitHttpClient::kExtraCAVariable);
    if (!extra || !*extra)
    {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(sMutex);
    if (sExtra != extra)
    {
        const std::string bundle = KitHttpClient::ReadCABundle(extra);
        // Creates an anonymous in-memory file. MFD_CLOEXEC keeps its descriptor out of programs
        // the process runs.
        const int fd = memfd_create("kel-video-ca", MFD_CLOEXEC);
        if (fd < 0)
        {
            return std::string();
        }
        size_t written = 0;
        // write may take fewer bytes than asked, so the loop repeats until all bytes are in. It
        // stops on an error or a zero-byte write.
        while (written < bundle.size())
        {
            const ssize_t n = write(fd, bundle.data() + written, bundle.size() - written);
            if (n <= 0)
            {
                break;
            }
            written += size_t(n);
        }
        // A partly written bundle is never offered. Its descriptor is closed and the empty result
        // leaves the system's own trust in place.
        if (written != bundle.size())
        {
            close(fd);
            return std::string();
        }
        // Kept open for the process: the path names it for every open.
        sExtra = extra;
        sPath = "/proc/self/fd/" + std::to_string(fd);
    }
    // Later calls with the same extra file get the same path without writing again.
    return sPath;
}

} // namespace

FFmpegVideoDecoder::FFmpegVideoDecoder(const std::string& pathOrUrl, bool isRemote)
:   fSource(pathOrUrl),
    fIsRemote(isRemote),
    fState(kLoading),
    fDuration(0.0),
    fHasAudio(false),
    fAudioTime(0.0),
    fReadToEnd(false),
    fEndOfStream(false),
    fStop(false),
    fSeekRequested(false),
    fSeekTo(0.0)
{
    // The worker starts last, after every field above has its value, because Run reads them at
    // once.
    fThread = std::thread(&FFmpegVideoDecoder::Run, this);
}

FFmpegVideoDecoder::~FFmpegVideoDecoder()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    // Notifying after the lock is released wakes the worker from any wait. The join then waits for
    // Run to free its FFmpeg objects.
    fChanged.notify_all();
    if (fThread.joinable())
    {
        fThread.join();
    }
}

FFmpegVideoDecoder::State FFmpegVideoDecoder::GetState() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fState;
}

FFmpegVideoDecoder::State FFmpegVideoDecoder::WaitWhileLoading(double seconds)
{
    std::unique_lock<std::mutex> lock(fMutex);
    // Returns after at most the given number of seconds. The state is still kLoading when Run has
    // not finished opening.
    fChanged.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return kLoading != fState; });
    return fState;
}

double FFmpegVideoDecoder::GetDuration() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fDuration;
}

// Hands out the latest picture due at the given time and drops the older due ones. It waits up to
// waitSeconds while neither a later picture nor the end shows whether a due picture is still
// coming. Example: with pictures at 1.0, 1.04 and 1.08, a request for 1.05 drops 1.0, returns the
// 1.04 picture, keeps 1.08 and does not wait. When nothing was taken it returns false and leaves
// out unchanged.
bool FFmpegVideoDecoder::PictureAt(double seconds, Picture& out, double waitSeconds)
{
    std::unique_lock<std::mutex> lock(fMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    bool found = false;
    for (;;)
    {
        if (!fSeekRequested)
        {
            bool taken = false;
            // The 1e-6 margin absorbs rounding in times computed from stream time bases.
            while (!fQueue.empty() && fQueue.front().time <= seconds + 1e-6)
            {
                out = std::move(fQueue.front());
                fQueue.pop_front();
                taken = true;
            }
            if (taken)
            {
                found = true;
                fChanged.notify_all(); // room for the decoder
            }
            // The due picture is known once a later one is decoded, or at
            // the end.
            if (!fQueue.empty() || fEndOfStream)
            {
                break;
            }
        }
        // A failed open, a stop or the deadline ends the wait. A pending seek keeps the loop
        // waiting, because the worker will refill the queue.
        if (kFailed == fState || fStop
            || std::cv_status::timeout == fChanged.wait_until(lock, deadline))
        {
            break;
        }
    }
    return found;
}

bool FFmpegVideoDecoder::IsAtEnd(double seconds) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Reports the end only when the decoder reached EOF, nothing is queued, no seek is pending and
    // the time has reached the duration. A duration of 0, meaning unknown, lets any time count.
    return kReady == fState && fEndOfStream && fQueue.empty() && !fSeekRequested
           && seconds >= fDuration - 1e-6;
}

bool FFmpegVideoDecoder::HasAudio() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fHasAudio;
}

size_t FFmpegVideoDecoder::ReadAudio(int16_t* out, size_t frames, double& startTime)
{
    size_t samples = 0;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Takes whole frames only, so a trailing partial frame waits. Example: with 5 samples
        // buffered, 2 channels and 10 frames asked, it copies 4 samples and returns 2 frames.
        samples = std::min(frames * kAudioChannels, fAudio.size() - fAudio.size() % kAudioChannels);
        std::copy(fAudio.begin(), fAudio.begin() + samples, out);
        fAudio.erase(fAudio.begin(), fAudio.begin() + samples);
        // startTime is the buffer's time before this read. fAudioTime then advances by the frames
        // taken, so back-to-back reads give contiguous times.
        startTime = fAudioTime;
        fAudioTime += double(samples / kAudioChannels) / kAudioRate;
    }
    if (samples > 0)
    {
        // The reader may be waiting for the sound to run low.
        fChanged.notify_all();
    }
    return samples / kAudioChannels;
}

bool FFmpegVideoDecoder::IsAudioFinished() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Sound is finished only when reading reached the end of the input and the buffer has been
    // drained.
    return !fSeekRequested && fReadToEnd && fAudio.empty();
}

// Negative times become 0. Clearing both buffers under the lock means nothing decoded before the
// seek reaches a caller. The worker also checks fSeekRequested before pushing anything it decoded
// in the meantime.
void FFmpegVideoDecoder::Seek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fAudio.clear();
        fSeekRequested = true;
        fSeekTo = seconds < 0.0 ? 0.0 : seconds;
        fQueue.clear();
        fReadToEnd = false;
        fEndOfStream = false;
    }
    fChanged.notify_all();
}

// Returns true with the input open and its stream info read. On failure, format is not left open.
bool FFmpegVideoDecoder::Open(AVFormatContext*& format)
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    if (!ff)
    {
        return false;
    }
    AVDictionary* options = nullptr;
    if (fIsRemote)
    {
        // Remote sources are limited to web protocols with certificate checks. rw_timeout is given
        // in microseconds, here 15 seconds.
        ff->av_dict_set(&options, "protocol_whitelist", "http,https,tls,tcp", 0);
        ff->av_dict_set(&options, "tls_verify", "1", 0);
        const std::string caFile = TrustedCAFile();
        if (!caFile.empty())
        {
            ff->av_dict_set(&options, "ca_file", caFile.c_str(), 0);
        }
        ff->av_dict_set(&options, "rw_timeout", "15000000", 0);
    }
    else
    {
        // Local sources may only be files. The file: prefix added below keeps a path from being
        // read as another protocol's URL.
        ff->av_dict_set(&options, "protocol_whitelist", "file", 0);
    }
    std::string url = fSource;
    // A remote source that is not http or https is refused before anything opens.
    if (fIsRemote && 0 != url.compare(0, 7, "http://") && 0 != url.compare(0, 8, "https://"))
    {
        ff->av_dict_free(&options);
        return false;
    }
    if (!fIsRemote)
    {
        url = "file:" + fSource;
    }
    format = nullptr;
    const int opened = ff->avformat_open_input(&format, url.c_str(), nullptr, &options);
    ff->av_dict_free(&options);
    if (opened < 0)
    {
        format = nullptr;
        return false;
    }
    if (ff->avformat_find_stream_info(format, nullptr) < 0)
    {
        ff->avformat_close_input(&format);
        return false;
    }
    return true;
}

void FFmpegVideoDecoder::Run()
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    if (ff && Open(format))
    {
        const AVCodec* decoder = nullptr;
        // Picks the best video stream. If it cannot be opened, codec stays null and the state
        // below becomes kFailed.
        stream = ff->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream >= 0 && decoder)
        {
            codec = ff->avcodec_alloc_context3(decoder);
            if (!codec || ff->avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0
                || ff->avcodec_open2(codec, decoder, nullptr) < 0)
            {
                ff->avcodec_free_context(&codec);
            }
        }
    }
    // The sound, when there is any, converted to the queue's format.
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    int audioStream = -1;
    if (codec)
    {
        const AVCodec* audioDecoder = nullptr;
        // Looks for a sound stream related to the chosen video stream. A failure while opening its
        // decoder or resampler drops only the sound, and the pictures still play.
        audioStream = ff->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, stream, &audioDecoder, 0);
        if (audioStream >= 0 && audioDecoder)
        {
            audioCodec = ff->avcodec_alloc_context3(audioDecoder);
            if (!audioCodec
                || ff->avcodec_parameters_to_context(audioCodec, format->streams[audioStream]->codecpar) < 0
                || ff->avcodec_open2(audioCodec, audioDecoder, nullptr) < 0)
            {
                ff->avcodec_free_context(&audioCodec);
            }
        }
        if (audioCodec)
        {
            AVChannelLayout stereo;
            // The target is the default layout for kAudioChannels channels, converted to
            // interleaved S16 at kAudioRate, which is the format ReadAudio hands out.
            ff->av_channel_layout_default(&stereo, kAudioChannels);
            if (ff->swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &audioCodec->ch_layout,
                                        audioCodec->sample_fmt, audioCodec->sample_rate, 0, nullptr) < 0
                || ff->swr_init(resampler) < 0)
            {
                ff->swr_free(&resampler);
                ff->avcodec_free_context(&audioCodec);
            }
            ff->av_channel_layout_uninit(&stereo);
        }
        if (!audioCodec)
        {
            audioStream = -1;
        }
    }
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fHasAudio = nullptr != audioCodec;
        if (!codec)
        {
            fState = kFailed;
        }
        else
        {
            fState = kReady;
            // Uses the container duration, in AV_TIME_BASE units, first, and otherwise the video
            // stream's duration in its own time base. When neither is known, fDuration stays 0.
            if (format->duration > 0)
            {
                fDuration = double(format->duration) / AV_TIME_BASE;
            }
            else if (format->streams[stream]->duration > 0)
            {
                fDuration = format->streams[stream]->duration * av_q2d(format->streams[stream]->time_base);
            }
        }
    }
    // Wakes WaitWhileLoading whether the open succeeded or failed.
    fChanged.notify_all();
    if (!codec)
    {
        if (format)
        {
            ff->avformat_close_input(&format);
        }
        return;
    }

    const AVRational timeBase = format->streams[stream]->time_base;
    AVPacket* packet = ff->av_packet_alloc();
    AVFrame* frame = ff->av_frame_alloc();
    SwsContext* scaler = nullptr;
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;
    double dropBefore = -1.0; // after a seek: pictures before it are skipped
    double audioDropBefore = 0.0; // sound before it is skipped
    std::vector<int16_t> converted;
    AVFrame* audioFrame = ff->av_frame_alloc();
    std::deque<AVPacket*> pending; // the pictures' packets read ahead for the sound
    bool readToEnd = false;        // every packet read
    bool flushed = false;          // the end told to the picture decoder
    // Frees the video packets read ahead for the sound. It runs on every seek and at exit.
    auto dropPending = [&] {
        for (AVPacket* p : pending)
        {
            ff->av_packet_free(&p);
        }
        pending.clear();
    };

    for (;;)
    {
        bool wantPictures = false;
        {
            std::unique_lock<std::mutex> lock(fMutex);
            auto soundLow = [&] {
                return audioStream >= 0 && !readToEnd && fAudio.size() < kAudioLowSamples
                       && pending.size() < kMaxPendingPackets;
            };
            // The worker sleeps until it is stopped, asked to seek, or has work to do. Work means
            // room in the picture queue, or sound running low with room for more pending packets.
            // After the end of the stream, only a stop or a seek wakes it.
            fChanged.wait(lock, [&] {
                return fStop || fSeekRequested
                       || (!fEndOfStream && (fQueue.size() < kQueueLength || soundLow()));
            });
            if (fStop)
            {
                break;
            }
            // The seek runs without the lock, so callers are not held up during I/O.
            // AVSEEK_FLAG_BACKWARD lands at or before the target, and the pictures before it are
            // decoded and dropped through dropBefore. Example: a seek to 12.5 s with a 1/90000
            // time base gives a target of 1125000.
            if (fSeekRequested)
            {
                const double to = fSeekTo;
                fSeekRequested = false;
                lock.unlock();
                const int64_t target = int64_t(to / av_q2d(timeBase));
                ff->av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
                ff->avcodec_flush_buffers(codec);
                if (audioCodec)
                {
                    ff->avcodec_flush_buffers(audioCodec);
                    audioDropBefore = to;
                }
                dropPending();
                dropBefore = to;
                readToEnd = false;
                // Clears flushed so the decoder can be told of the end again after this seek.
                flushed = false;
                continue;
            }
            // Whether pictures are wanted is decided under the lock. Sound alone can keep the loop
            // reading while the queue is full.
            wantPictures = fQueue.size() < kQueueLength;
        }

        // One packet to the picture decoder (one read ahead first, else a new
        // one, else the end), or one packet read and kept while only the
        // sound is wanted; then every picture out.
        if (wantPictures && !pending.empty())
        {
            // Read-ahead packets go in before any new read, so the decoder sees the video packets
            // in the order they were read.
            ff->avcodec_send_packet(codec, pending.front());
            ff->av_packet_free(&pending.front());
            pending.pop_front();
        }
        else if (!readToEnd)
        {
            const int read = ff->av_read_frame(format, packet);
            if (read < 0)
            {
                // From here on, only the pending packets and then the flush remain for pictures.
                readToEnd = true;
                {
                    std::lock_guard<std::mutex> lock(fMutex);
                    fReadToEnd = true;
                }
                fChanged.notify_all();
            }
            else
            {
                if (packet->stream_index == stream)
                {
                    if (wantPictures)
                    {
                        ff->avcodec_send_packet(codec, packet);
                    }
                    else if (AVPacket* next = ff->av_packet_alloc())
                    {
                        // Kept as read; the next read goes into a new one.
                        pending.push_back(packet);
                        // packet now points to a new, empty packet. The continue skips the unref
                        // below, which would otherwise empty the kept packet.
                        packet = next;
                        continue;
                    }
                }
                else if (packet->stream_index == audioStream)
                {
                    const AVRational audioBase = format->streams[audioStream]->time_base;
                    ff->avcodec_send_packet(audioCodec, packet);
                    while (ff->avcodec_receive_frame(audioCodec, audioFrame) >= 0)
                    {
                        // A frame without a timestamp counts from 0.
                        const int64_t pts = audioFrame->best_effort_timestamp != AV_NOPTS_VALUE
                                                ? audioFrame->best_effort_timestamp : 0;
                        const double start = pts * av_q2d(audioBase);
                        // This is an upper bound on output frames, counting samples held inside
                        // the resampler. The buffer is sized in samples, which is frames times
                        // channels.
                        const int room = ff->swr_get_out_samples(resampler, audioFrame->nb_samples);
                        converted.resize(size_t(std::max(room, 0)) * kAudioChannels);
                        uint8_t* outPlanes[1] = { reinterpret_cast<uint8_t*>(converted.data()) };
                        const int got = ff->swr_convert(resampler, outPlanes, room,
                                                        const_cast<const uint8_t**>(audioFrame->extended_data),
                                                        audioFrame->nb_samples);
                        ff->av_frame_unref(audioFrame);
                        if (got <= 0)
                        {
                            continue;
                        }
                        // After a seek, the sound before its time is skipped.
                        size_t skip = 0;
                        if (start < audioDropBefore)
                        {
                            // A frame that starts 0.1 s before the seek target skips 0.1 ×
                            // kAudioRate frames. A frame lying wholly before the target gives skip
                            // = got and keeps nothing.
                            skip = std::min(size_t(got), size_t((audioDropBefore - start) * kAudioRate));
                        }
                        std::lock_guard<std::mutex> lock(fMutex);
                        // Sound decoded while a seek was requested is discarded.
                        if (!fSeekRequested && skip < size_t(got))
                        {
                            // The buffer's start time is set only when the buffer is empty.
                            // Otherwise the new sound is appended, and its time follows from the
                            // samples ahead of it.
                            if (fAudio.empty())
                            {
                                // The sound runs on from here without gaps.
                                fAudioTime = std::max(0.0, start + double(skip) / kAudioRate);
                            }
                            fAudio.insert(fAudio.end(), converted.begin() + skip * kAudioChannels,
                                          converted.begin() + size_t(got) * kAudioChannels);
                            // Sound nobody takes (no output) is kept for
                            // a few seconds only.
                            const size_t limit = size_t(kMaxAudioSeconds) * kAudioRate * kAudioChannels;
                            // When more than kMaxAudioSeconds of sound is buffered, the oldest
                            // excess is dropped. fAudioTime advances by the same amount, so it
                            // still matches the front of the buffer.
                            if (fAudio.size() > limit)
                            {
                                const size_t dropped = fAudio.size() - limit;
                                fAudio.erase(fAudio.begin(), fAudio.begin() + dropped);
                                fAudioTime += double(dropped / kAudioChannels) / kAudioRate;
                            }
                        }
                    }
                }
                ff->av_packet_unref(packet);
            }
        }
        else if (pending.empty() && !flushed)
        {
            // A null packet tells the decoder to drain. It is sent once, only after reading ended
            // and every pending packet went in. A seek clears flushed so it can be sent again.
            ff->avcodec_send_packet(codec, nullptr);
            flushed = true;
        }
        // No pictures are pulled while the queue is full.
        if (!wantPictures)
        {
            continue;
        }
        for (;;)
        {
            // Pulls every picture the packets sent so far have released. Any other error, such as
            // needing more input, ends this loop so another packet can be sent.
            const int got = ff->avcodec_receive_frame(codec, frame);
            if (got == AVERROR_EOF)
            {
                std::lock_guard<std::mutex> lock(fMutex);
                if (!fSeekRequested)
                {
                    // The end of the stream is recorded unless a seek has reset the state in the
                    // meantime.
                    fEndOfStream = true;
                }
                fChanged.notify_all();
                break;
            }
            if (got < 0)
            {
                break;
            }
            const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : 0;
            const double time = pts * av_q2d(timeBase);
            // The picture in force at the seek time is the last one before it.
            if (dropBefore >= 0.0 && time + 1e-6 < dropBefore)
            {
                // A picture before the target is kept only if it is still showing at the target,
                // judged by its end from pkt_duration. Example: with a target of 10.0, a picture
                // at 9.96 lasting 0.04 ends at 10.0 and is skipped, while one at 9.98 lasting 0.04
                // is kept. A picture without a duration ends at its own time and is skipped.
                const double nextTime = time + (frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(timeBase) : 0.0);
                if (nextTime <= dropBefore + 1e-6)
                {
                    ff->av_frame_unref(frame);
                    continue;
                }
            }
            // The converter is rebuilt when the frame's size or pixel format changes. It converts
            // to RGBA at the same size.
            if (!scaler || scalerWidth != frame->width || scalerHeight != frame->height || scalerFormat != frame->format)
            {
                ff->sws_freeContext(scaler);
                scaler = ff->sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                            frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                scalerWidth = frame->width;
                scalerHeight = frame->height;
                scalerFormat = frame->format;
            }
            Picture picture;
            // A picture kept from before the target is stamped with the target time, so PictureAt
            // at the seek time takes it.
            picture.time = dropBefore >= 0.0 && time < dropBefore ? dropBefore : time;
            picture.width = frame->width;
            picture.height = frame->height;
            // Each pixel takes 4 bytes with a tight row stride. If the converter could not be
            // made, the picture stays zero-filled.
            picture.rgba.resize(size_t(frame->width) * frame->height * 4);
            if (scaler)
            {
                uint8_t* planes[1] = { picture.rgba.data() };
                int strides[1] = { frame->width * 4 };
                ff->sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            }
            // The first picture kept after a seek ends the dropping.
            dropBefore = -1.0;
            ff->av_frame_unref(frame);
            std::lock_guard<std::mutex> lock(fMutex);
            // A picture decoded while a seek was requested is discarded, because the queue has
            // been cleared for the new time.
            if (!fSeekRequested)
            {
                fQueue.push_back(std::move(picture));
                fChanged.notify_all();
            }
        }
    }

    // Reached only through fStop. It frees the pending packets, converters, frames, decoders and
    // input that Run made.
    dropPending();
    ff->sws_freeContext(scaler);
    ff->av_frame_free(&audioFrame);
    ff->swr_free(&resampler);
    ff->avcodec_free_context(&audioCodec);
    ff->av_frame_free(&frame);
    ff->av_packet_free(&packet);
    ff->avcodec_free_context(&codec);
    ff->avformat_close_input(&format);
}

} // namespace Kel
