// The sample loops of the stereo-width and volume DSPs, on float and 16-bit frames.
#include "gtest_win.h"
#include <cmath>
#include <vector>
#include "playback/effects/effect_dsp.h"

TEST(StereoWidth, FloatFollowsMidSide)
{
    struct Case { float width; float l, r; } cases[] = {
        {0.0f, 0.8f, -0.2f}, {1.0f, 0.8f, -0.2f}, {2.0f, 0.8f, -0.2f}, {2.0f, 0.9f, -0.9f}, {0.5f, -0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        float s[2] = {c.l, c.r};
        StereoWidthFloat(s, 1, c.width);
        float mid = (c.l + c.r) * 0.5f, side = (c.l - c.r) * 0.5f * c.width;
        EXPECT_FLOAT_EQ(s[0], mid + side) << c.width;
        EXPECT_FLOAT_EQ(s[1], mid - side) << c.width;
    }
    // Width 0: both sides become the mean; float samples are not clamped.
    float s[4] = {0.8f, -0.2f, 1.0f, 0.0f};
    StereoWidthFloat(s, 2, 0.0f);
    EXPECT_FLOAT_EQ(s[0], 0.3f);
    EXPECT_FLOAT_EQ(s[1], 0.3f);
    float wide[2] = {0.9f, -0.9f};
    StereoWidthFloat(wide, 1, 2.0f);
    EXPECT_FLOAT_EQ(wide[0], 1.8f);
    EXPECT_FLOAT_EQ(wide[1], -1.8f);
}

TEST(StereoWidth, SixteenBitScalesClampsAndTruncates)
{
    struct Case { float width; short l, r, outL, outR; } cases[] = {
        {0.0f, 16384, 0, 8191, 8191},             // 0.25 x 32767 = 8191.75, truncated
        {2.0f, 30000, -30000, 32767, -32767},     // beyond full scale: clamped to +-1
        {1.0f, -32768, 32767, -32767, 32766},     // the way back is x 32767
        {0.0f, -100, -100, -99, -99},             // truncation goes towards zero
    };
    for (const Case& c : cases) {
        short s[2] = {c.l, c.r};
        StereoWidth16(s, 1, c.width);
        EXPECT_EQ(s[0], c.outL) << c.width << " " << c.l;
        EXPECT_EQ(s[1], c.outR) << c.width << " " << c.r;
    }
}

TEST(Gain, FloatAndSaturating16)
{
    float f[3] = {0.5f, -1.0f, 2.0f};
    GainFloat(f, 3, 0.25f);
    EXPECT_FLOAT_EQ(f[0], 0.125f);
    EXPECT_FLOAT_EQ(f[1], -0.25f);
    EXPECT_FLOAT_EQ(f[2], 0.5f);
    short s[4] = {10000, -10000, 30000, -30000};
    Gain16(s, 4, 2.0f);
    EXPECT_EQ(s[0], 20000);
    EXPECT_EQ(s[1], -20000);
    EXPECT_EQ(s[2], 32767);
    EXPECT_EQ(s[3], -32768);
    short z[2] = {1234, -1234};
    Gain16(z, 2, 0.0f);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
}
