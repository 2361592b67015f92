/*
 * Finds the rectangles of a frame that differ from the frame before it by comparing one 64-bit
 * hash per tile. Update hashes the new frame line by line, marks the tiles whose hash differs from
 * the one kept in m_hashes, keeps the new hashes for the next call, then joins marked tiles into
 * rectangles. Each result is relative to the previous call, so frames have to be passed in
 * sequence.
 */
#include "frame_damage.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr std::uint64_t HashStart = 0xcbf29ce484222325ull;
constexpr std::uint64_t HashPrime = 0x100000001b3ull;

// Adds `count` pixels at `row` to the hash, two at a time where it can.
std::uint64_t HashPixels(std::uint64_t hash, const unsigned char* row, int count)
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        std::uint64_t two;
        std::memcpy(&two, row + 4 * i, sizeof two);
        hash = (hash ^ two) * HashPrime;
    }
    // An odd count comes from the last column only, as Tile is even: a frame 101 pixels wide ends
    // in a tile of 5, hashed as two pairs and this single pixel.
    if (i < count)
    {
        std::uint32_t one;
        std::memcpy(&one, row + 4 * i, sizeof one);
        hash = (hash ^ one) * HashPrime;
    }
    return hash;
}

} // anonymous namespace

bool operator==(const DamageRect& a, const DamageRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void FrameDamage::Reset()
{
    m_width = 0;
    m_height = 0;
    m_hashes.clear();
}

std::vector<DamageRect> FrameDamage::Update(const unsigned char* pixels, int width, int height, int stride)
{
    // A frame that cannot be read also drops the remembered one, so the next good frame is
    // reported whole.
    if (!pixels || width <= 0 || height <= 0 || stride < 4 * width)
    {
        Reset();
        return {};
    }
    // Rounded up, so a partial tile at the edge counts: a width of 100 gives (100 + 31) / 32 = 4
    // columns, the last 4 pixels wide.
    const int columns = (width + Tile - 1) / Tile;
    const int rows = (height + Tile - 1) / Tile;
    std::vector<std::uint64_t> hashes(static_cast<size_t>(columns) * rows, HashStart);
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* line = pixels + static_cast<size_t>(y) * stride;
        // The lines of one tile row continue the same hashes, each from where the line above left
        // it.
        std::uint64_t* tiles = &hashes[static_cast<size_t>(y / Tile) * columns];
        for (int column = 0; column < columns; ++column)
        {
            const int x = column * Tile;
            tiles[column] = HashPixels(tiles[column], line + 4 * x, std::min(Tile, width - x));
        }
    }

    // Equal sizes also mean equal tile counts, which the comparison with m_hashes by index relies
    // on. After Reset the kept size is 0 × 0, which no accepted frame has.
    const bool whole = width != m_width || height != m_height;
    std::vector<bool> changed(hashes.size(), whole);
    if (!whole)
        for (size_t i = 0; i < hashes.size(); ++i)
            changed[i] = hashes[i] != m_hashes[i];
    m_width = width;
    m_height = height;
    m_hashes.swap(hashes);

    // Runs of changed tiles in each tile row; a run spanning the same columns as one that ended
    // on the tile row above grows that one down.
    std::vector<DamageRect> rects;
    // Indexes into rects, not pointers, since push_back may move the elements.
    std::vector<size_t> open; // runs that reach the row above
    for (int row = 0; row < rows; ++row)
    {
        std::vector<size_t> reaching;
        const int y = row * Tile;
        const int rowHeight = std::min(Tile, height - y);
        for (int column = 0; column < columns;)
        {
            if (!changed[static_cast<size_t>(row) * columns + column])
            {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && changed[static_cast<size_t>(row) * columns + column])
                ++column;
            const int x = first * Tile;
            // column is now one past the run. With width 100 and tiles 2 and 3 changed, x is 64
            // and the run is min(128, 100) - 64 = 36 wide.
            const int runWidth = std::min(column * Tile, width) - x;
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](size_t i) { return rects[i].x == x && rects[i].width == runWidth; });
            if (above != open.end())
            {
                rects[*above].height += rowHeight;
                reaching.push_back(*above);
            }
            else
            {
                rects.push_back({x, y, runWidth, rowHeight});
                reaching.push_back(rects.size() - 1);
            }
        }
        // A run that was not continued on this row drops out here, so a later run below a gap
        // starts a new rectangle.
        open.swap(reaching);
    }
    return rects;
}
