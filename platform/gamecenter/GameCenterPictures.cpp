/*
 * Draws the local game service's built-in pictures as square RGBA pixel buffers, and decodes image
 * files into the same form. Each drawn picture goes through Disc, which colours each pixel by how
 * far its centre lies from the picture's centre. A band starting at radius 0 makes a solid disc,
 * and a band of fixed width makes a ring. Player photos take their colour from PlayerColour, so a
 * given ID always draws the same picture.
 */
#include "platform/gamecenter/GameCenterPictures.h"

#include "platform/ios/kit/KitImage.h"

#include <cmath>

namespace Kel {

namespace {

// A square picture whose pixels inside the band of radii [inner, outer]
// about its centre are colour, and background elsewhere.
GameServiceImage Disc(uint32_t size, float inner, float outer, const uint8_t colour[4], const uint8_t background[4])
{
    GameServiceImage image;
    image.width = image.height = size;
    image.rgba.resize((size_t)size * size * 4);
    // Each pixel is measured from its own centre. For size 64 the centre is 32, so pixel (0, 0)
    // sits at (0.5, 0.5) and lies about 44.5 from the centre.
    const float centre = (float)size * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
    {
        for (uint32_t x = 0; x < size; ++x)
        {
            const float dx = (float)x + 0.5f - centre, dy = (float)y + 0.5f - centre;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Both bounds are inclusive, so an inner bound of 0 gives a solid disc that includes
            // the centre pixels.
            const uint8_t* c = (r >= inner && r <= outer) ? colour : background;
            uint8_t* p = &image.rgba[((size_t)y * size + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = c[3];
        }
    }
    return image;
}

} // anonymous namespace

void GameCenterPictures::PlayerColour(const std::string& playerID, uint8_t rgb[3])
{
    // FNV-1a: the same colour for a player on every machine and run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : playerID)
    {
        // Each byte of the ID is mixed in turn, so IDs that differ in any byte usually get
        // different colours.
        hash = (hash ^ c) * 16777619u;
    }
    for (int i = 0; i < 3; ++i)
    {
        // Each channel takes the low seven bits of its own byte of the hash. For example, a byte
        // of 0xFF gives 64 + 127 = 191, and a byte of 0x80 gives 64.
        rgb[i] = (uint8_t)(64 + ((hash >> (8 * i)) & 0x7f));
    }
}

GameServiceImage GameCenterPictures::PlayerPhoto(const std::string& playerID, bool normalSize)
{
    // Alpha is set here because PlayerColour writes only the first three entries.
    uint8_t colour[4] = { 0, 0, 0, 255 };
    PlayerColour(playerID, colour);
    const uint8_t white[4] = { 255, 255, 255, 255 };
    const uint32_t size = normalSize ? kNormalPhotoSize : kSmallPhotoSize;
    // At the small size the disc's radius is 64 * 0.4 = 25.6 pixels, which leaves a white margin
    // all round.
    return Disc(size, 0.f, (float)size * 0.4f, colour, white);
}

GameServiceImage GameCenterPictures::PlaceholderCompletedAchievement()
{
    const uint8_t gold[4] = { 255, 204, 0, 255 };
    const uint8_t clear[4] = { 0, 0, 0, 0 };
    return Disc(kPlaceholderSize, 0.f, (float)kPlaceholderSize * 0.45f, gold, clear);
}

GameServiceImage GameCenterPictures::IncompleteAchievement()
{
    const uint8_t grey[4] = { 160, 160, 160, 255 };
    const uint8_t clear[4] = { 0, 0, 0, 0 };
    const float outer = (float)kPlaceholderSize * 0.45f;
    // At 64 pixels the ring runs from radius 22.8 to 28.8: six pixels wide, with a transparent
    // middle.
    return Disc(kPlaceholderSize, outer - 6.f, outer, grey, clear);
}

GameServiceImage GameCenterPictures::FromFile(const std::string& path, std::string& error)
{
    GameServiceImage image;
    std::shared_ptr<KitImage> file = KitImage::CreateWithContentsOfFile(path.c_str());
    // A file that loads but reports zero width or height is treated as unreadable, so the buffer
    // below is never sized to zero.
    if (!file || 0 == file->Width() || 0 == file->Height())
    {
        error = "The image file cannot be read: " + path;
        return image;
    }
    image.width = file->Width();
    image.height = file->Height();
    image.rgba.resize((size_t)image.width * image.height * 4);
    if (!file->DecodeRGBA(image.rgba.data()))
    {
        error = "The image file cannot be decoded: " + path;
        // A fresh image is returned, so a decoding failure gives zero width and height rather than
        // the file's size with undecoded pixels.
        return GameServiceImage();
    }
    return image;
}

} // namespace Kel
