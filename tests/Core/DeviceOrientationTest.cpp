/*
 * Pins down the DeviceOrientation helpers: the names of the seven types and how text parses back
 * into a type, the rotation in degrees and the relative orientation between any two types, and the
 * mapping from angles to orientations. The integers 0 through 6 are cast straight to Type; values
 * outside that range give unknown or zero.
 */
#include "Core/DeviceOrientation.h"

#include <gtest/gtest.h>

using Kel::DeviceOrientation;
typedef DeviceOrientation::Type Type;

namespace {

TEST(DeviceOrientation, NamesRoundTrip)
{
    // Values 7 and 255 have no name of their own and print as unknown.
    const struct { int value; const char* name; } names[] = {
        { 0, "unknown" }, { 1, "portrait" }, { 2, "landscapeRight" },
        { 3, "portraitUpsideDown" }, { 4, "landscapeLeft" }, { 5, "faceUp" },
        { 6, "faceDown" }, { 7, "unknown" }, { 255, "unknown" },
    };
    for (const auto& n : names)
    {
        EXPECT_STREQ(n.name, DeviceOrientation::StringForType(Type(n.value))) << n.value;
        // Only the named values round trip; larger values also print as unknown, which parses to
        // 0.
        if (n.value <= 6)
        {
            EXPECT_EQ(n.value, DeviceOrientation::TypeForString(n.name)) << n.name;
        }
    }

    // Parsing ignores case, and plain landscape gives 2. Extra characters, a trailing space, empty
    // text and partial names all give 0.
    const struct { const char* text; int value; } parsed[] = {
        { "LANDSCAPE", 2 }, { "landscape", 2 }, { "Portrait", 1 }, { "LandscapeLEFT", 4 },
        { "FACEDOWN", 6 }, { "landscapes", 0 }, { "portrait ", 0 }, { "", 0 },
        { "upsideDown", 0 },
    };
    for (const auto& p : parsed)
    {
        EXPECT_EQ(p.value, DeviceOrientation::TypeForString(p.text)) << p.text;
    }
    EXPECT_EQ(0, DeviceOrientation::TypeForString(nullptr));
}

TEST(DeviceOrientation, RotationsBetweenTurns)
{
    // Rows: from 0..6, columns: to 0..6.
    const int rotation[7][7] = {
        { 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 90, 180, -90, 0, 0 },
        { 0, -90, 0, 90, 180, 0, 0 },
        { 0, -180, -90, 0, 90, 0, 0 },
        { 0, 90, -180, -90, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 0, 0 },
    };
    // A 1 means the same orientation or one that cannot rotate; from 2 to 3, for example, gives 2.
    const int relative[7][7] = {
        { 1, 1, 1, 1, 1, 1, 1 },
        { 1, 1, 2, 3, 4, 1, 1 },
        { 1, 4, 1, 2, 3, 1, 1 },
        { 1, 3, 4, 1, 2, 1, 1 },
        { 1, 2, 3, 4, 1, 1, 1 },
        { 1, 1, 1, 1, 1, 1, 1 },
        { 1, 1, 1, 1, 1, 1, 1 },
    };
    for (int from = 0; from < 7; ++from)
    {
        for (int to = 0; to < 7; ++to)
        {
            EXPECT_EQ(rotation[from][to], DeviceOrientation::CalculateRotation(Type(from), Type(to)))
                << from << " -> " << to;
            EXPECT_EQ(relative[from][to], DeviceOrientation::GetRelativeOrientation(Type(from), Type(to)))
                << from << " -> " << to;
        }
    }
    // A type far outside the range gives no rotation.
    EXPECT_EQ(0, DeviceOrientation::CalculateRotation(Type(200), Type(1)));
}

TEST(DeviceOrientation, AnglesToOrientations)
{
    // Angles are taken modulo 360, so 90 and -270 both give 2 and 450 gives 1 like 90 does not;
    // 45, which is no right angle, gives 1 like 0.
    const struct { int degrees; int value; } cases[] = {
        { 90, 2 }, { -270, 2 }, { 270, 4 }, { -90, 4 }, { 180, 3 }, { -180, 3 },
        { 0, 1 }, { 360, 1 }, { 45, 1 }, { -360, 1 }, { 450, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value, DeviceOrientation::OrientationForAngle(c.degrees)) << c.degrees;
    }
}

} // namespace
