/*
 * Gives RenderData its empty starting state and a debug dump of it. The constructor leaves every
 * borrowed pointer null, the blend mode default-constructed and the equation at add. Log prints
 * the blend factors, the equation, the bound pointers and, when a geometry is set, each vertex's
 * position, texture coordinates, colour bytes and extra values, one log call per line.
 */
#include "Renderer/RenderData.h"

#include "Renderer/Geometry.h"

#include "Core/Log.h"

namespace Kel {

namespace {

const char* ParamName(BlendMode::Param param)
{
    // StringForParam is checked for null, and a placeholder is printed instead, so %s is never
    // handed a null pointer.
    const char* name = BlendMode::StringForParam(param);
    return name ? name : "(null)";
}

} // anonymous namespace

RenderData::RenderData()
    : fGeometry(nullptr),
      fProgram(nullptr),
      fFillTexture0(nullptr),
      fFillTexture1(nullptr),
      fMaskTexture(nullptr),
      fMaskUniform(nullptr),
      fUserUniform0(nullptr),
      fUserUniform1(nullptr),
      fUserUniform2(nullptr),
      fUserUniform3(nullptr),
      fBlendMode(),
      fBlendEquation(RenderTypes::kAddEquation)
{
}

void RenderData::Log(const char* name) const
{
    Kel_Log("RenderData(%p) (%s)\n", (const void*)this, name ? name : "");
    Kel_Log("{\n");
    Kel_Log("\tblendColor [src,dst] = [%s,%s]\n", ParamName(fBlendMode.srcColor),
            ParamName(fBlendMode.dstColor));
    Kel_Log("\tblendAlpha [src,dst] = [%s,%s]\n", ParamName(fBlendMode.srcAlpha),
            ParamName(fBlendMode.dstAlpha));
    Kel_Log("\tblendEq =   %s\n", RenderTypes::StringForBlendEquation(fBlendEquation));
    Kel_Log("\tprogram = %p\n", (const void*)fProgram);
    Kel_Log("\tfillTex0 = %p\n", (const void*)fFillTexture0);
    Kel_Log("\tfillTex1 = %p\n", (const void*)fFillTexture1);
    Kel_Log("\tmaskTex = %p\n", (const void*)fMaskTexture);
    Kel_Log("\tmaskUniform = %p\n", (const void*)fMaskUniform);

    // Without a geometry there are no vertices to describe.
    uint32_t used = 0;
    const Geometry::Vertex* vertices = nullptr;
    if (fGeometry)
    {
        used = fGeometry->GetVerticesUsed();
        // The used count is clamped to the allocation so the loop never reads past the vertex
        // buffer; e.g. 10 used of 8 allocated prints 8 vertices and reports 8.
        if (used > fGeometry->GetVerticesAllocated())
        {
            used = fGeometry->GetVerticesAllocated();
        }
        vertices = fGeometry->GetVertexData();
    }
    Kel_Log("\tgeometry: numVertices(%d)\n", (int)used);
    for (uint32_t i = 0; vertices && i < used; i++)
    {
        const Geometry::Vertex& v = vertices[i];
        Kel_Log("\t[%d] = {\n", (int)i);
        Kel_Log("\t\t(x,y,z) =       (%g,%g,%g)\n", v.x, v.y, v.z);
        Kel_Log("\t\t(u,v,q) =       (%g,%g,%g)\n", v.u, v.v, v.q);
        Kel_Log("\t\t(rs,gs,bs,as) = (%02x,%02x,%02x,%02x)\n", v.rs, v.gs, v.bs, v.as);
        Kel_Log("\t\t(ux,uy,uz,uw) = (%g,%g,%g,%g)\n", v.ux, v.uy, v.uz, v.uw);
        Kel_Log("\t}\n");
    }
    Kel_Log("}\n");
}

} // namespace Kel
