/*
 * Makes and fills GL 2D textures from CPU textures. Each upload maps the texture format to a GL
 * format, checks that the CPU bytes cover the image, and reorders ARGB, BGRA or ABGR pixels into
 * RGBA in a shared reusable buffer. It then records whether the contents are opaque or opaque
 * white, and sends the pixels with a sub-image update when the size and format are unchanged or a
 * full image otherwise. CPU pixel data is released after every Create and Update.
 */
#include "Renderer/GL/GLTexture.h"

#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLObjectCounts.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <vector>

namespace Kel {

namespace {

GLint GLWrap(Texture::Wrap wrap)
{
    // Any wrap other than the two repeat modes clamps to edge.
    switch (wrap)
    {
        case Texture::kMirroredRepeatWrap: return GL_MIRRORED_REPEAT;
        case Texture::kRepeatWrap: return GL_REPEAT;
        default: return GL_CLAMP_TO_EDGE;
    }
}

uint32_t BytesPerPixel(uint32_t glFormat)
{
    switch (glFormat)
    {
        case GL_RED_EXT:
        case GL_ALPHA:
        case GL_LUMINANCE: return 1;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB: return 3;
        // Every other format, RGBA included, counts as 4 bytes.
        default: return 4;
    }
}

// 4 MiB, the largest reorder buffer kept between uploads.
const size_t kKeptSwizzleBytes = 4u << 20;

// Reused between uploads of reordered pixels; uploads happen at the swap,
// on the GL thread only.
std::vector<uint8_t>& SwizzleBuffer()
{
    static std::vector<uint8_t> sBuffer;
    return sBuffer;
}

} // anonymous namespace

int32_t CalculateOptimalAlignment(uint32_t width, uint32_t glFormat)
{
    // The row length is computed in 64 bits so that a wide row cannot overflow. For example, RGB
    // at width 5 gives 15 bytes and alignment 1, width 2 gives 6 bytes and alignment 2, and RGBA
    // at width 2 gives 8 bytes and alignment 8.
    uint64_t row = (uint64_t)BytesPerPixel(glFormat) * width;
    if (0 == row % 8)
    {
        return 8;
    }
    if (0 == row % 4)
    {
        return 4;
    }
    return (row & 1) ? 1 : 2;
}

GLTexture::UploadFormat GLTexture::GetUploadFormat(Texture::Format format)
{
    // Defaults to 1-byte alpha with no reordering. In the swizzle entries, output channel k takes
    // source byte swizzle[k]: ARGB {1, 2, 3, 0} takes red from byte 1 and alpha from byte 0.
    UploadFormat f = {GL_ALPHA, 1, {-1, -1, -1, -1}, true};
    switch (format)
    {
        case Texture::kAlpha: break;
        case Texture::kLuminance:
            f.glFormat = GLCapabilities::Has(GLCapabilities::kTextureRG) ? GL_RED_EXT : GL_LUMINANCE;
            break;
        case Texture::kRGB:
            f.glFormat = GL_RGB;
            f.bytesPerPixel = 3;
            break;
        case Texture::kRGBA:
            f.glFormat = GL_RGBA;
            f.bytesPerPixel = 4;
            break;
        case Texture::kARGB: f = {GL_RGBA, 4, {1, 2, 3, 0}, true}; break;
        case Texture::kBGRA: f = {GL_RGBA, 4, {2, 1, 0, 3}, true}; break;
        case Texture::kABGR: f = {GL_RGBA, 4, {3, 2, 1, 0}, true}; break;
        // An unknown format keeps the alpha defaults but is marked unknown, so Upload allocates
        // the texture without pixels.
        default: f.known = false; break;
    }
    return f;
}

GLTexture::GLTexture() : fOpaque(false), fOpaqueWhite(false), fFormat(0), fWidth(0), fHeight(0)
{
}

// Once the texture has been drawn into, its contents are no longer known, so neither opacity flag
// can be kept.
void GLTexture::MarkDrawnInto() const
{
    fOpaque = false;
    fOpaqueWhite = false;
}

GLTexture::~GLTexture()
{
}

void GLTexture::Create(CPUResource* resource)
{
    const Texture& texture = *static_cast<Texture*>(resource);
    GLuint name = 0;
    GLObjectCounts::GenTextures(1, &name);
    SetHandle(NameToHandle(name));
    glBindTexture(GL_TEXTURE_2D, name);

    GLint filter = Texture::kLinear == texture.GetFilter() ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLWrap(texture.GetWrapX()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLWrap(texture.GetWrapY()));

    // Create always allocates the full image, because no storage exists yet.
    Upload(texture, false);
    static_cast<Texture*>(resource)->ReleaseData();
}

void GLTexture::Update(CPUResource* resource)
{
    Texture& texture = *static_cast<Texture*>(resource);
    // Without CPU data or a GL name nothing is uploaded, but the data is still released.
    if (texture.GetData() && GetName())
    {
        glBindTexture(GL_TEXTURE_2D, GetName());
        Upload(texture, true);
    }
    texture.ReleaseData();
}

void GLTexture::Upload(const Texture& texture, bool allowSubImage)
{
    UploadFormat f = GetUploadFormat(texture.GetFormat());
    uint32_t width = texture.GetWidth();
    uint32_t height = texture.GetHeight();
    if (!f.known)
    {
        Kel_Log("WARNING: texture format %d has no GL upload; the texture is left empty\n",
                (int)texture.GetFormat());
    }

    // Only pixels that cover the whole image are read; anything shorter
    // would be read past its end.
    const uint8_t* pixels = f.known ? texture.GetData() : nullptr;
    uint64_t needed = (uint64_t)width * height * f.bytesPerPixel;
    if (pixels && (uint64_t)texture.GetSizeInBytes() < needed)
    {
        Kel_Log("WARNING: a %ux%u texture holds %u bytes of its %llu; it is uploaded empty\n",
                width, height, texture.GetSizeInBytes(), (unsigned long long)needed);
        pixels = nullptr;
    }

    // Only the 4-byte reordered formats have a swizzle, so the loop always steps through whole
    // pixels of 4 bytes.
    if (pixels && f.swizzle[0] >= 0)
    {
        std::vector<uint8_t>& rgba = SwizzleBuffer();
        rgba.resize((size_t)needed);
        for (uint64_t i = 0; i < needed; i += 4)
        {
            const uint8_t* p = pixels + i;
            uint8_t* q = rgba.data() + i;
            q[0] = p[f.swizzle[0]];
            q[1] = p[f.swizzle[1]];
            q[2] = p[f.swizzle[2]];
            q[3] = p[f.swizzle[3]];
        }
        pixels = rgba.data();
    }

    // Opacity is read from the bytes actually uploaded, after reordering, so RGBA formats are
    // inspected in RGBA order; a null pointer clears both flags.
    ReadOpacity(pixels, needed, f.glFormat);

    glPixelStorei(GL_UNPACK_ALIGNMENT, CalculateOptimalAlignment(width, f.glFormat));
    // A sub-image update needs pixels and the same format and size as the last full upload;
    // anything else reallocates the texture and records the new format and size.
    if (allowSubImage && pixels && f.glFormat == fFormat && width == fWidth && height == fHeight)
    {
        GLObjectCounts::TexSubImage2D((GLsizei)width, (GLsizei)height, f.glFormat, pixels);
    }
    else
    {
        GLObjectCounts::TexImage2D((GLint)f.glFormat, (GLsizei)width, (GLsizei)height, f.glFormat,
                                   pixels);
        fFormat = f.glFormat;
        fWidth = width;
        fHeight = height;
    }

    // Small reordered uploads (frames of a video, say) keep the buffer;
    // one large image does not hold on to its copy.
    std::vector<uint8_t>& rgba = SwizzleBuffer();
    if (rgba.capacity() > kKeptSwizzleBytes)
    {
        // Swapping with an empty vector frees the storage, which clear() would keep.
        std::vector<uint8_t>().swap(rgba);
    }
}

void GLTexture::ReadOpacity(const uint8_t* pixels, uint64_t bytes, uint32_t glFormat)
{
    fOpaque = false;
    fOpaqueWhite = false;
    if (!pixels || 0 == bytes)
    {
        return; // undefined contents
    }
    bool allOnes = true;
    for (uint64_t i = 0; i < bytes && allOnes; i++)
    {
        // The scan stops at the first byte that is not 0xFF.
        allOnes = 0xFF == pixels[i];
    }
    switch (glFormat)
    {
        case GL_RGBA:
        {
            bool opaque = true;
            // Checks only the alpha byte of each 4-byte pixel.
            for (uint64_t i = 3; i < bytes && opaque; i += 4)
            {
                opaque = 0xFF == pixels[i];
            }
            fOpaque = opaque;
            fOpaqueWhite = allOnes;
            break;
        }
        case GL_RGB:
        case GL_LUMINANCE:
            fOpaque = true;
            fOpaqueWhite = allOnes;
            break;
        // Red-only textures sample as (r, 0, 0, 1): always opaque but never white.
        case GL_RED_EXT: fOpaque = true; break; // (r, 0, 0, 1)
        // Alpha-only textures sample with zero colour, so they are opaque only when every byte is
        // 0xFF, and never white.
        case GL_ALPHA: fOpaque = allOnes; break; // (0, 0, 0, a)
        default: break;
    }
}

void GLTexture::Destroy()
{
    GLuint name = GetName();
    // Only an existing name is deleted and the handle cleared, so calling this a second time does
    // nothing.
    if (name)
    {
        GLObjectCounts::DeleteTextures(1, &name);
        SetHandle(nullptr);
    }
}

void GLTexture::Bind(uint32_t unit)
{
    // The unit must be selected before binding, because glBindTexture affects the active unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, GetName());
}

uint32_t GLTexture::GetName() const
{
    return HandleToName(GetHandle());
}

} // namespace Kel
