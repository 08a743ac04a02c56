/*
 * Builds screen-capture texture resources. Create checks the pixel size and makes an RGB volatile
 * texture sampled with the display defaults. When blitting is asked for, it also puts a frame
 * buffer object over that texture. The resource keeps both the content size and the pixel size,
 * plus a weak self pointer. The destructor hands any frame buffer to the host's release queue and
 * clears that self pointer. The Lua adapter is a file-wide pointer set through SetAdapter and
 * returned for every capture.
 */
#include "Display/Textures/TextureResourceCapture.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Textures/MTextureHost.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/TextureVolatile.h"

namespace Kel {

namespace {

const MLuaUserdataAdapter* sAdapter = nullptr;

} // namespace

void TextureResourceCapture::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

TextureResourceCapture* TextureResourceCapture::Create(TextureFactory& factory, Real width,
                                                       Real height, int pixelWidth,
                                                       int pixelHeight, bool blit)
{
    // A zero or negative pixel size returns null before anything is allocated, so callers must
    // check the result.
    if (pixelWidth < 1 || pixelHeight < 1)
    {
        return nullptr;
    }
    const DisplayDefaults& defaults = factory.GetDefaults();
    const Texture::Filter filter =
        RenderTypes::Convert(RenderTypes::TextureFilter(defaults.magTextureFilter));
    // Only the horizontal wrap default is read, and it is passed for both axes below.
    const Texture::Wrap wrap = RenderTypes::Convert(RenderTypes::TextureWrap(defaults.textureWrapX));
    Texture* texture = new TextureVolatile(factory.GetAllocator(), uint32_t(pixelWidth),
                                           uint32_t(pixelHeight), Texture::kRGB, filter, wrap, wrap);
    return new TextureResourceCapture(factory, texture, width, height, pixelWidth, pixelHeight, blit);
}

TextureResourceCapture::TextureResourceCapture(TextureFactory& factory, Texture* texture, Real width,
                                               Real height, int pixelWidth, int pixelHeight,
                                               bool blit)
:   Super(factory, texture, nullptr, kTextureCapture),
    fFrameBuffer(blit ? new FrameBufferObject(factory.GetAllocator(), texture) : nullptr),
    fPixelWidth(pixelWidth),
    fPixelHeight(pixelHeight),
    fWidth(width),
    fHeight(height),
    fSelf()
{
}

TextureResourceCapture::~TextureResourceCapture()
{
    if (fFrameBuffer)
    {
        // The frame buffer is queued on the host for release instead of being deleted here, and
        // the pointer is then nulled.
        GetFactory().GetHost().QueueRelease(fFrameBuffer);
        fFrameBuffer = nullptr;
    }
    fSelf = WeakPtr<TextureResource>();
}

const MLuaUserdataAdapter* TextureResourceCapture::GetObjectAdapter() const
{
    return sAdapter;
}

} // namespace Kel
