/*
 * Checks RenderData's defaults and the text its Log method writes. The log test sends the sink to
 * stdout, captures it, and looks for the expected lines in order while allowing any prefix the
 * sink adds.
 */
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"

#include "Core/Log.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kel;

namespace {

TEST(RenderData, StartsEmptyWithNormalPremultipliedBlending)
{
    RenderData data;
    EXPECT_EQ(nullptr, data.fGeometry);
    EXPECT_EQ(nullptr, data.fUserUniform3);
    // The defaults are a default-constructed BlendMode with the add equation.
    EXPECT_EQ(BlendMode(), data.fBlendMode);
    EXPECT_EQ(RenderTypes::kAddEquation, data.fBlendEquation);
}

TEST(RenderData, LogDescribesStateAndVertices)
{
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    // Capacity is 2, but only one vertex is appended, and the log reports that used count.
    Geometry geometry(nullptr, Geometry::kTriangles, 2, 0, false);
    Geometry::Vertex v;
    v.Zero();
    const uint8_t color[4] = {0xff, 0x80, 0x01, 0x00};
    const float user[4] = {1, 2, 3, 4};
    // z and q stay 0 from Zero. The log shows 1.5 and -2 as x and y, and 0.25 and 1 as u and v.
    v.Set(1.5f, -2, 0.25f, 1, color, user);
    geometry.Append(v);

    RenderData data;
    data.fGeometry = &geometry;
    // kAdd without the second flag logs srcAlpha and one for both colour and alpha.
    data.fBlendMode = BlendMode(RenderTypes::kAdd, false);
    data.fBlendEquation = RenderTypes::kReverseSubtractEquation;

    testing::internal::CaptureStdout();
    data.Log("sprite");
    std::string log = testing::internal::GetCapturedStdout();
    // One log call per line; the sink may prefix each line.
    const char* lines[] = {
        ") (sprite)\n",
        "{\n",
        "\tblendColor [src,dst] = [srcAlpha,one]\n",
        "\tblendAlpha [src,dst] = [srcAlpha,one]\n",
        "\tblendEq =   reverseSubtract\n",
        "\tprogram = ",
        "\tgeometry: numVertices(1)\n",
        "\t[0] = {\n",
        "\t\t(x,y,z) =       (1.5,-2,0)\n",
        "\t\t(u,v,q) =       (0.25,1,0)\n",
        "\t\t(rs,gs,bs,as) = (ff,80,01,00)\n",
        "\t\t(ux,uy,uz,uw) = (1,2,3,4)\n",
        "\t}\n",
        "}\n",
    };
    // Each search starts at the previous match, so the lines must appear in the listed order.
    size_t at = 0;
    for (const char* line : lines)
    {
        size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << " in\n" << log;
        at = found;
    }

    // Without a geometry there is nothing to list, and a null name is empty.
    data.fGeometry = nullptr;
    testing::internal::CaptureStdout();
    data.Log(nullptr);
    log = testing::internal::GetCapturedStdout();
    // A null name prints as empty parentheses.
    EXPECT_NE(std::string::npos, log.find(") ()\n"));
    EXPECT_NE(std::string::npos, log.find("numVertices(0)"));
}

} // namespace
