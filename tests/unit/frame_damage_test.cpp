#include "frame_damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

void PrintTo(const DamageRect& r, std::ostream* out)
{
    *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace
{

constexpr int T = FrameDamage::Tile;

// A frame of 4-byte pixels with `pad` bytes after each row, filled with one colour.
struct Frame
{
    Frame(int w, int h, int pad = 0) : width(w), height(h), stride(4 * w + pad), bytes(size_t(stride) * h, 0x11) {}

    void Set(int x, int y, std::uint32_t value) { std::memcpy(&bytes[size_t(y) * stride + 4 * x], &value, 4); }

    std::vector<DamageRect> Into(FrameDamage& damage) const
    {
        return damage.Update(bytes.data(), width, height, stride);
    }

    int width;
    int height;
    int stride;
    std::vector<unsigned char> bytes;
};

TEST(FrameDamage, FirstFrameAndNewSizeChangeWholeAndAnUnchangedFrameNowhere)
{
    FrameDamage damage;
    Frame frame(100, 70);
    EXPECT_EQ(frame.Into(damage), (std::vector<DamageRect>{{0, 0, 100, 70}}));
    EXPECT_TRUE(frame.Into(damage).empty());

    Frame wider(101, 70);
    EXPECT_EQ(wider.Into(damage), (std::vector<DamageRect>{{0, 0, 101, 70}}));
    EXPECT_TRUE(wider.Into(damage).empty());

    damage.Reset();
    EXPECT_EQ(wider.Into(damage), (std::vector<DamageRect>{{0, 0, 101, 70}}));
}

TEST(FrameDamage, OnePixelChangesItsTileOnlyClippedAtTheEdges)
{
    struct Case
    {
        int x;
        int y;
        DamageRect tile;
    };
    // 100 × 70: the last column of tiles is 4 pixels wide, the last row 6 high.
    const Case cases[] = {
        {0, 0, {0, 0, T, T}},      {T - 1, T - 1, {0, 0, T, T}},   {T, 0, {T, 0, T, T}},   {99, 0, {3 * T, 0, 4, T}},
        {0, 69, {0, 2 * T, T, 6}}, {99, 69, {3 * T, 2 * T, 4, 6}}, {50, 40, {T, T, T, T}},
    };
    for (const Case& c : cases)
    {
        FrameDamage damage;
        Frame frame(100, 70, 12);
        frame.Into(damage);
        frame.Set(c.x, c.y, 0x22334455);
        EXPECT_EQ(frame.Into(damage), (std::vector<DamageRect>{c.tile})) << c.x << "," << c.y;
        // Back as it was is a change too, and then nothing.
        frame.Set(c.x, c.y, 0x11111111);
        EXPECT_EQ(frame.Into(damage), (std::vector<DamageRect>{c.tile})) << c.x << "," << c.y;
        EXPECT_TRUE(frame.Into(damage).empty()) << c.x << "," << c.y;
    }
}

TEST(FrameDamage, OnlyPixelsCountNotThePaddingAfterEachRow)
{
    FrameDamage damage;
    Frame frame(40, 40, 16);
    frame.Into(damage);
    for (int y = 0; y < frame.height; ++y)
        std::memset(&frame.bytes[size_t(y) * frame.stride + 4 * frame.width], 0x7f, 16);
    EXPECT_TRUE(frame.Into(damage).empty());
}

TEST(FrameDamage, ChangedTilesJoinInRunsAndRunsOfTheSameColumnsJoinDownwards)
{
    FrameDamage damage;
    Frame frame(8 * T, 6 * T);
    frame.Into(damage);
    // Two digits' worth: columns 2-4 of tile rows 1-3, beside them column 6 of row 2 only, and
    // below the digits a run of other columns (5 tiles wide, row 4) that does not join them.
    for (int row = 1; row <= 3; ++row)
        for (int column = 2; column <= 4; ++column)
            frame.Set(column * T + 3, row * T + 5, 0xff000000u + row * 8 + column);
    frame.Set(6 * T, 2 * T, 0xff00ff00u);
    for (int column = 1; column <= 5; ++column)
        frame.Set(column * T + T - 1, 4 * T + T - 1, 0xffff0000u);
    EXPECT_EQ(frame.Into(damage), (std::vector<DamageRect>{
                                      {2 * T, T, 3 * T, 3 * T},
                                      {6 * T, 2 * T, T, T},
                                      {T, 4 * T, 5 * T, T},
                                  }));
}

TEST(FrameDamage, NoFrameOrAFrameThatDoesNotAddUpIsNoFrame)
{
    FrameDamage damage;
    Frame frame(10, 10);
    frame.Into(damage);
    EXPECT_TRUE(damage.Update(nullptr, 10, 10, 40).empty());
    EXPECT_TRUE(damage.Update(frame.bytes.data(), 10, 10, 39).empty());
    EXPECT_TRUE(damage.Update(frame.bytes.data(), 0, 10, 40).empty());
    // Forgotten: the next real frame is new whole.
    EXPECT_EQ(frame.Into(damage), (std::vector<DamageRect>{{0, 0, 10, 10}}));
}

} // anonymous namespace
