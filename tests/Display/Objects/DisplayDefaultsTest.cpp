/*
 * Checks the fresh state of the display defaults: clear and fill colours, anchors, flags, depth
 * clear value and time transform. Also checks how SetAnchorX clamps, or doesn't, depending on
 * isAnchorClamped. Finally it checks the time transform shared between instances, which
 * SetTimeTransform(nullptr) resets and the construction of another DisplayDefaults resets too.
 */
#include "Display/Objects/DisplayDefaults.h"
#include "Renderer/TimeTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kel;

TEST(DisplayDefaults, FreshValues)
{
    DisplayDefaults d;
    EXPECT_EQ(0, d.clearColor.r);
    EXPECT_EQ(255, d.clearColor.a);
    EXPECT_EQ(255, d.fillColor.g);
    EXPECT_EQ(0.5f, d.anchorX);
    EXPECT_EQ(0.5f, d.anchorY);
    EXPECT_FALSE(d.isV1Compatibility);
    EXPECT_TRUE(d.isAnchorClamped);
    EXPECT_EQ(1.0f, d.depthClearValue);
    // A fresh instance uses the Pingpong transform with a range of 18000.
    EXPECT_EQ(&TimeTransform::Pingpong, d.GetTimeTransform()->func);
    EXPECT_EQ(18000.f, d.GetTimeTransform()->rangeOrAmplitude);
}

TEST(DisplayDefaults, AnchorClamping)
{
    // With clamping on, inputs are held to [0, 1], so 1.5 becomes 1 and NaN becomes 0. With
    // clamping off, the value passes through unchanged.
    struct Case { bool clamped; float in; float out; };
    const Case cases[] = {
        { true, 1.5f, 1.0f }, { true, -0.25f, 0.0f }, { true, 0.25f, 0.25f },
        { true, NAN, 0.0f }, { false, 1.5f, 1.5f }, { false, -0.25f, -0.25f },
    };
    for (const Case& c : cases)
    {
        DisplayDefaults d;
        d.isAnchorClamped = c.clamped;
        d.SetAnchorX(c.in);
        EXPECT_EQ(c.out, d.anchorX) << c.in << (c.clamped ? " clamped" : "");
    }
}

TEST(DisplayDefaults, SharedTimeTransformIsResetByNullAndByANewDisplay)
{
    DisplayDefaults first(false);
    TimeTransform sine;
    sine.func = &TimeTransform::Sine;
    sine.rangeOrAmplitude = 3;
    sine.frequency = 2;
    first.SetTimeTransform(&sine);
    EXPECT_EQ(&TimeTransform::Sine, first.GetTimeTransform()->func);
    // A null transform restores Pingpong, but with a range of 50, not the 18000 a fresh instance
    // reports.
    first.SetTimeTransform(nullptr);
    EXPECT_EQ(&TimeTransform::Pingpong, first.GetTimeTransform()->func);
    EXPECT_EQ(50.f, first.GetTimeTransform()->rangeOrAmplitude);

    first.SetTimeTransform(&sine);
    // Constructing another instance resets the transform first set through first: both instances
    // return the same pointer, and it is back to Pingpong.
    DisplayDefaults second;
    EXPECT_EQ(first.GetTimeTransform(), second.GetTimeTransform());
    EXPECT_EQ(&TimeTransform::Pingpong, first.GetTimeTransform()->func);
}
