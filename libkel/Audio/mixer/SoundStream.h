// The byte source a decoder reads: a C file (or anything else that fills in
// the four operations), so that sounds may come from other places than a
// path later. Closing frees the stream; the file is closed only when the
// stream owns it (auto-close).
#ifndef KEL_AUDIO_MIXER_SOUND_STREAM_H
#define KEL_AUDIO_MIXER_SOUND_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SoundStream
{
    // New position, or -1.
    int64_t (*seek)(SoundStream* stream, int64_t offset, int whence);
    // Items read or written.
    size_t (*read)(SoundStream* stream, void* buffer, size_t size, size_t count);
    size_t (*write)(SoundStream* stream, const void* buffer, size_t size, size_t count);
    // 0, or -1 when closing the file failed. Frees the stream.
    int (*close)(SoundStream* stream);
    bool autoClose;
    FILE* file;
};

// Null for an empty path or mode, or when the file cannot be opened.
SoundStream* SoundStream_FromFile(const char* path, const char* mode);
SoundStream* SoundStream_FromFP(FILE* file, bool autoClose);

inline int64_t SoundStream_Seek(SoundStream* s, int64_t offset, int whence) { return s->seek(s, offset, whence); }
inline size_t SoundStream_Read(SoundStream* s, void* buffer, size_t size, size_t count) { return s->read(s, buffer, size, count); }
inline int SoundStream_Close(SoundStream* s) { return s->close(s); }

#endif
