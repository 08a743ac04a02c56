// Kel::VideoTestPatternTexture: the CPU half of the camera texture. It
// holds a fixed picture of eight colour blocks, 16 x 16 pixels each, in
// two rows: red, green, blue, white over cyan, magenta, yellow, black. The
// platform's GPU half (where it installs one) shows the camera's pictures
// over it once they arrive, from the camera the source names; until then,
// or where there is no camera, the pattern is what is drawn.
#ifndef KEL_DISPLAY_TEXTURES_VIDEOTESTPATTERNTEXTURE_H
#define KEL_DISPLAY_TEXTURES_VIDEOTESTPATTERNTEXTURE_H

#include "Renderer/VideoTexture.h"

namespace Kel {

class VideoTestPatternTexture : public VideoTexture
{
public:
    typedef VideoTexture Super;

    enum
    {
        kBlockSize = 16,
        kColumns = 4,
        kRows = 2,
    };

    // The RGBA colour of the block at (column, row).
    static void BlockColor(int column, int row, uint8_t rgba[4]);

public:
    explicit VideoTestPatternTexture(Kel_Allocator* allocator);
    ~VideoTestPatternTexture() override;

public:
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;
    const uint8_t* GetData() const override;

private:
    uint8_t* fPixels;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_VIDEOTESTPATTERNTEXTURE_H
