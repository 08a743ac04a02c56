/*
 * Makes and binds the GL frame buffer behind a frame buffer object. Create makes the GL name and
 * stores it in the resource handle; Update then attaches the object's texture as colour attachment
 * 0 and records whether the result is complete. Update saves the frame buffer binding and restores
 * it afterwards, so the caller's target stays bound.
 */
#include "Renderer/GL/GLFrameBufferObject.h"

#include "Renderer/FrameBufferObject.h"
#include "Renderer/GL/GLObjectCounts.h"
#include "Renderer/GL/GLTexture.h"
#include "Renderer/Texture.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>

namespace Kel {

bool GLFrameBufferObject::HasFramebufferBlit(bool* canScale)
{
    if (canScale)
    {
        *canScale = false;
    }
    return false;
}

GLFrameBufferObject::GLFrameBufferObject() : fComplete(false)
{
}

GLFrameBufferObject::~GLFrameBufferObject()
{
}

void GLFrameBufferObject::Create(CPUResource* resource)
{
    GLuint name = 0;
    GLObjectCounts::GenFramebuffers(1, &name);
    SetHandle(NameToHandle(name));
    Update(resource);
}

void GLFrameBufferObject::Update(CPUResource* resource)
{
    const FrameBufferObject& fbo = *static_cast<FrameBufferObject*>(resource);
    const Texture* texture = fbo.GetTexture();
    const GLTexture* glTexture =
        texture ? static_cast<const GLTexture*>(texture->GetGPUResource()) : nullptr;
    // With no texture or no GPU half, name 0 detaches colour attachment 0, and with nothing
    // attached GL reports the frame buffer incomplete.
    GLuint textureName = glTexture ? glTexture->GetName() : 0;
    if (glTexture)
    {
        glTexture->MarkDrawnInto(); // its pixels are what GL draws now
    }

    GLint previous = 0;
    // The current binding is read so it can be restored at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, GetName());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    fComplete = GL_FRAMEBUFFER_COMPLETE == status;
    if (!fComplete)
    {
        // Drawing into it does nothing; say so once, when it is made.
        Kel_Log("WARNING: a render target of %ux%u is incomplete (GL status 0x%x); draws into it "
                "are lost\n",
                texture ? texture->GetWidth() : 0, texture ? texture->GetHeight() : 0,
                (unsigned)status);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
}

void GLFrameBufferObject::Destroy()
{
    GLuint name = GetName();
    if (name)
    {
        GLObjectCounts::DeleteFramebuffers(1, &name);
        // The handle is cleared, so a second Destroy finds name 0 and deletes nothing.
        SetHandle(nullptr);
    }
}

void GLFrameBufferObject::Bind(bool)
{
    glBindFramebuffer(GL_FRAMEBUFFER, GetName());
}

uint32_t GLFrameBufferObject::GetName() const
{
    return HandleToName(GetHandle());
}

uint32_t GLFrameBufferObject::GetTextureName() const
{
    GLint name = 0;
    // Asks about whichever frame buffer is bound now, which need not be this object's.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return (uint32_t)name;
}

} // namespace Kel
