/*
 * Encodes RGBA pixels as PNG with libpng or as JPEG with libjpeg, into a temporary file next to
 * the destination. AtomicFile renames that file over the path only after the encoder has finished
 * and the data has been synced to disk. Both encoders report errors by longjmp back to a setjmp in
 * the writer, which destroys the encoder state and returns false. The AtomicFile destructor then
 * closes and removes the temporary file. Failures are reported as text in error.
 */
#include "platform/ios/kit/KitImageWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include <unistd.h>

namespace Kel {

namespace {

// A temporary file beside path; renamed over it by Commit.
class AtomicFile
{
public:
    explicit AtomicFile(const char* path) : fPath(path ? path : ""), fFile(nullptr)
    {
        if (fPath.empty())
        {
            return;
        }
        // mkstemp replaces the six Xs in a writable copy of the name and opens the file
        // exclusively. The final name is read back from that copy.
        fTemporary = fPath + ".partial-XXXXXX";
        std::vector<char> name(fTemporary.begin(), fTemporary.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0)
        {
            fTemporary = name.data();
            fFile = fdopen(fd, "wb");
        }
    }

    // A file still open here was never committed, so both the file and its name are removed.
    ~AtomicFile()
    {
        if (fFile)
        {
            fclose(fFile);
            unlink(fTemporary.c_str());
        }
    }

    FILE* Get() const { return fFile; }

    // Call this only while Get() is non-null. Flush, fsync and close must all succeed before the
    // rename, so the name never points at data that is not yet on disk.
    bool Commit(std::string& error)
    {
        const bool written = 0 == fflush(fFile) && 0 == fsync(fileno(fFile));
        const bool closed = 0 == fclose(fFile);
        fFile = nullptr;
        if (!written || !closed || 0 != rename(fTemporary.c_str(), fPath.c_str()))
        {
            error = strerror(errno);
            unlink(fTemporary.c_str());
            return false;
        }
        return true;
    }

private:
    std::string fPath;
    std::string fTemporary;
    FILE* fFile;
};

// manager must stay the first member: libjpeg holds a pointer to it, and OnJpegError casts that
// pointer back to the whole struct.
struct JpegError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's exiting error handler. It keeps the message text and jumps back into
// WriteJPEG.
void OnJpegError(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    longjmp(error->jump, 1);
}

} // anonymous namespace

bool KitImageWriter::WritePNG(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba,
                              std::string& error)
{
    AtomicFile file(path);
    if (!file.Get())
    {
        error = strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // libpng jumps back here on any later encoding error.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, file.Get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
    {
        // Rows are width * 4 bytes apart, top row first.
        png_write_row(png, const_cast<png_bytep>(rgba + (size_t)y * width * 4));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file.Commit(error);
}

bool KitImageWriter::WriteJPEG(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba, float quality,
                               std::string& error)
{
    AtomicFile file(path);
    if (!file.Get())
    {
        error = strerror(errno);
        return false;
    }
    // One RGB row, reused for every scanline because alpha is dropped.
    std::vector<uint8_t> row((size_t)width * 3);
    jpeg_compress_struct info;
    JpegError jpegError;
    info.err = jpeg_std_error(&jpegError.manager);
    jpegError.manager.error_exit = OnJpegError;
    // OnJpegError lands here, and jpeg_destroy_compress frees whatever the encoder had allocated.
    if (setjmp(jpegError.jump))
    {
        jpeg_destroy_compress(&info);
        error = jpegError.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.Get());
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality is clamped to 0..1 and rounded onto libjpeg's 0..100 scale. Example: 0.75 gives
    // 75.5, which becomes 75.
    const float q = quality < 0.0f ? 0.0f : (quality > 1.0f ? 1.0f : quality);
    jpeg_set_quality(&info, (int)(q * 100.0f + 0.5f), TRUE);
    jpeg_start_compress(&info, TRUE);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* in = rgba + (size_t)y * width * 4;
        for (uint32_t x = 0; x < width; ++x)
        {
            row[x * 3 + 0] = in[x * 4 + 0];
            row[x * 3 + 1] = in[x * 4 + 1];
            row[x * 3 + 2] = in[x * 4 + 2];
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Commits only after jpeg_finish_compress has written the last bytes to the file.
    return file.Commit(error);
}

} // namespace Kel
