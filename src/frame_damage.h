#pragma once

#include <cstdint>
#include <vector>

// A part of a frame, in its pixels.
struct DamageRect
{
    int x;
    int y;
    int width;
    int height;
};

bool operator==(const DamageRect& a, const DamageRect& b);

// Which parts of a view's frames changed from one frame to the next, found from the pixels alone:
// an engine that hands over a whole new frame for every change, however small, does not say
// which part it painted. Each frame is cut into tiles of Tile × Tile pixels, and a tile whose
// pixels hash differently from the last frame's is changed. Only the hashes are kept, a few KB
// for a full screen, never a copy of the frame.
class FrameDamage
{
public:
    static constexpr int Tile = 32;

    // The changed parts of a frame of 4-byte pixels, rows `stride` bytes apart: runs of changed
    // tiles, each run joined with the runs below it that span the same columns, clipped to the
    // frame. The first frame, and a frame of another size than the last, changed whole; a frame
    // like the last changed nowhere.
    std::vector<DamageRect> Update(const unsigned char* pixels, int width, int height, int stride);

    // Forgets the last frame: the next one changed whole.
    void Reset();

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint64_t> m_hashes;
};
