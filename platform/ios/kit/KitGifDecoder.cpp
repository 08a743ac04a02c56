/*
 * Decodes the first image of a GIF held in memory into an RGBA canvas, reaching giflib through the
 * call table that KitImageCodecs::Gif returns. FirstFrame opens the memory with GifRead as its
 * read callback, walks the records up to the first image descriptor, and on the way keeps the
 * transparent index of any graphic control block. ReadInfo reports the canvas size from it; Decode
 * must be given that same size, then reads the rows, interlaced or not, through the colour map
 * onto a zeroed canvas.
 */
#include "platform/ios/kit/KitGifDecoder.h"

#include "platform/ios/kit/KitImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kel {

namespace {

// position never exceeds size; GifRead keeps it that way.
struct GifSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int count)
{
    GifSource* source = (GifSource*)gif->UserData;
    // Copies at most the bytes that remain, treating a negative count as zero, so at the end of
    // the data it returns 0.
    size_t n = std::min((size_t)std::max(count, 0), source->size - source->position);
    memcpy(out, source->data + source->position, n);
    source->position += n;
    return (int)n;
}

// A GIF opened on memory, read up to its first image's descriptor.
class FirstFrame
{
public:
    // If the open fails, fFile stays null and Found is false; the accessors that use fFile must
    // only be called after Found is true.
    FirstFrame(const KitGifCalls& gif, const uint8_t* data, size_t size)
        : fGif(gif), fSource{data, size, 0}
    {
        int error = 0;
        fFile = fGif.DGifOpen(&fSource, GifRead, &error);
        fFound = fFile && FindImage();
    }
    ~FirstFrame()
    {
        if (fFile)
        {
            int error = 0;
            fGif.DGifCloseFile(fFile, &error);
        }
    }
    FirstFrame(const FirstFrame&) = delete;
    FirstFrame& operator=(const FirstFrame&) = delete;

    // False when the file holds no image with colours to show.
    bool Found() const { return fFound; }
    GifFileType* File() const { return fFile; }
    int TransparentIndex() const { return fTransparentIndex; }
    // The image's local colour table comes first, the screen's global one otherwise.
    const ColorMapObject* Colors() const { return fFile->Image.ColorMap ? fFile->Image.ColorMap : fFile->SColorMap; }

    // Grows the screen to hold the image: SWidth 100 with Left 90 and Width 20 gives 110.
    uint32_t CanvasWidth() const
    {
        return (uint32_t)std::max(fFile->SWidth, fFile->Image.Left + fFile->Image.Width);
    }
    uint32_t CanvasHeight() const
    {
        return (uint32_t)std::max(fFile->SHeight, fFile->Image.Top + fFile->Image.Height);
    }

private:
    // Only extension records may come before the image; any other record ends the search with
    // false.
    bool FindImage()
    {
        for (;;)
        {
            GifRecordType type;
            if (GIF_OK != fGif.DGifGetRecordType(fFile, &type))
            {
                return false;
            }
            if (IMAGE_DESC_RECORD_TYPE == type)
            {
                if (GIF_OK != fGif.DGifGetImageDesc(fFile))
                {
                    return false;
                }
                const GifImageDesc& image = fFile->Image;
                const ColorMapObject* colors = Colors();
                // The image needs a non-negative position, a positive size and a non-empty colour
                // table.
                return image.Left >= 0 && image.Top >= 0 && image.Width > 0 && image.Height > 0 && colors
                       && colors->ColorCount > 0 && colors->Colors;
            }
            if (EXTENSION_RECORD_TYPE != type)
            {
                return false; // the end, before any image
            }
            int code = 0;
            GifByteType* block = nullptr;
            if (GIF_OK != fGif.DGifGetExtension(fFile, &code, &block))
            {
                return false;
            }
            // A graphic control block's transparency holds for the image
            // after it.
            if (GRAPHICS_EXT_FUNC_CODE == code && block && block[0] >= 4)
            {
                // block[0] is the block's length, bit 0 of block[1] the transparency flag, and
                // block[4] the index; a later control block replaces an earlier one.
                fTransparentIndex = (block[1] & 0x01) ? block[4] : -1;
            }
            // The extension's remaining sub-blocks are skipped until giflib returns a null block.
            while (block)
            {
                if (GIF_OK != fGif.DGifGetExtensionNext(fFile, &block))
                {
                    return false;
                }
            }
        }
    }

    const KitGifCalls& fGif;
    GifSource fSource;
    GifFileType* fFile = nullptr;
    int fTransparentIndex = -1;
    bool fFound = false;
};

} // anonymous namespace

bool KitGifDecoder::Matches(const uint8_t* data, size_t size)
{
    // Accepts either header version, and only when at least six bytes are there.
    return size >= 6 && (0 == memcmp(data, "GIF87a", 6) || 0 == memcmp(data, "GIF89a", 6));
}

bool KitGifDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    const KitGifCalls* gif = KitImageCodecs::Gif();
    if (!gif)
    {
        return false;
    }
    FirstFrame frame(*gif, data, size);
    if (!frame.Found())
    {
        return false;
    }
    info.width = frame.CanvasWidth();
    info.height = frame.CanvasHeight();
    info.orientation = 0;
    return true;
}

bool KitGifDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    const KitGifCalls* gif = KitImageCodecs::Gif();
    if (!gif)
    {
        return false;
    }
    FirstFrame frame(*gif, data, size);
    // out is sized by the caller from ReadInfo, so any other size is refused before writing.
    if (!frame.Found() || frame.CanvasWidth() != width || frame.CanvasHeight() != height)
    {
        return false;
    }
    // Zeroed first, so whatever the image leaves uncovered, and every transparent pixel, stays
    // transparent black.
    memset(out, 0, (size_t)width * height * 4);

    const GifImageDesc& image = frame.File()->Image;
    const ColorMapObject* colors = frame.Colors();
    std::vector<GifPixelType> line((size_t)image.Width);
    // Interlaced frames send every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    // For a 10-row image the passes yield rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
    // 9.
    const int passes = image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; pass++)
    {
        const int start = image.Interlace ? kStart[pass] : 0;
        const int step = image.Interlace ? kStep[pass] : 1;
        for (int row = start; row < image.Height; row += step)
        {
            if (GIF_OK != gif->DGifGetLine(frame.File(), line.data(), image.Width))
            {
                return false;
            }
            // Places the row on the canvas: with Top 2, Left 3 and width 10, row 0 starts at byte
            // (2 * 10 + 3) * 4 = 92.
            uint8_t* pixel = out + (((size_t)image.Top + row) * width + image.Left) * 4;
            for (int x = 0; x < image.Width; x++, pixel += 4)
            {
                const int index = line[x];
                // Without a transparency flag the index is -1, which no pixel index from 0 to 255
                // matches.
                if (index == frame.TransparentIndex())
                {
                    continue;
                }
                if (index < colors->ColorCount)
                {
                    const GifColorType& color = colors->Colors[index];
                    pixel[0] = color.Red;
                    pixel[1] = color.Green;
                    pixel[2] = color.Blue;
                }
                pixel[3] = 255; // an index past the colour table shows black
            }
        }
    }
    return true;
}

} // namespace Kel
