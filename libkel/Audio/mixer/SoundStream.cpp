/*
 * Binds the SoundStream operation table to a C FILE: each callback forwards to stdio on the
 * stream's file, and the close callback ends the file only when auto-close is set and always
 * deletes the record.
 */
#include "SoundStream.h"

#include <new>

namespace {

int64_t FileSeek(SoundStream* stream, int64_t offset, int whence)
{
    // fseeko and ftello take off_t rather than long; any seek failure is reported as -1 without
    // querying the position.
    if (0 != fseeko(stream->file, static_cast<off_t>(offset), whence))
    {
        return -1;
    }
    return static_cast<int64_t>(ftello(stream->file));
}

size_t FileRead(SoundStream* stream, void* buffer, size_t size, size_t count)
{
    return fread(buffer, size, count, stream->file);
}

size_t FileWrite(SoundStream* stream, const void* buffer, size_t size, size_t count)
{
    return fwrite(buffer, size, count, stream->file);
}

int FileClose(SoundStream* stream)
{
    int result = 0;
    if (stream->autoClose && stream->file && 0 != fclose(stream->file))
    {
        result = -1;
    }
    delete stream;
    return result;
}

} // namespace

SoundStream* SoundStream_FromFP(FILE* file, bool autoClose)
{
    if (!file)
    {
        return nullptr;
    }
    // The nothrow form makes an allocation failure come back as null rather than an exception.
    return new (std::nothrow) SoundStream{FileSeek, FileRead, FileWrite, FileClose, autoClose, file};
}

SoundStream* SoundStream_FromFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode || !*mode)
    {
        return nullptr;
    }
    FILE* file = fopen(path, mode);
    if (!file)
    {
        return nullptr;
    }
    SoundStream* stream = SoundStream_FromFP(file, true);
    if (!stream)
    {
        // The stream never came to own the file, so it is closed here.
        fclose(file);
    }
    return stream;
}
