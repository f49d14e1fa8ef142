/*
 * Picks at most a given number of colours for a frame's pixels and gives each pixel the index of
 * one. Gather pools the pixels into cells by the top six bits of each channel, so choosing the
 * centres works on distinct cells, and Index maps the pixels back through their keys at the end.
 * With more cells than colours, the centres come from a median cut or from the frame before, and
 * rounds of assigning and averaging then move them. Centres and the index last given to each key
 * outlive a call, so a frame's result can depend on earlier frames.
 */
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace gifpalette {

namespace {

constexpr std::uint32_t Keys = 1u << 18;
constexpr int FirstRounds = 6, LaterRounds = 2;

// Six bits of each channel, red highest: (255, 128, 3) gives 63, 32 and 0, so 63 * 4096 + 32 * 64
// = 260096. Colours that differ only in their low two bits share a key, and so one palette entry.
std::uint32_t KeyOf(const std::uint8_t* p) { return std::uint32_t(p[0] >> 2) << 12 | std::uint32_t(p[1] >> 2) << 6 | p[2] >> 2; }

float Squared(float x) { return x * x; }

} // namespace

TPaletteMaker::TPaletteMaker() : inCell(Keys), sumR(Keys), sumG(Keys), sumB(Keys), indexOfKey(Keys) {}

void TPaletteMaker::Gather(const std::uint8_t* pixels, std::size_t count, int channels)
{
    // Only the keys the last call used are zeroed, which spares a sweep over all 262144 entries
    // for each frame.
    for (const std::uint32_t key : touched)
        inCell[key] = sumR[key] = sumG[key] = sumB[key] = 0;
    touched.clear();
    for (std::size_t i = 0; i < count; ++i, pixels += channels) {
        const std::uint32_t key = KeyOf(pixels);
        if (inCell[key]++ == 0)
            touched.push_back(key);
        sumR[key] += pixels[0];
        sumG[key] += pixels[1];
        sumB[key] += pixels[2];
    }
    cells.clear();
    // indexOfCell goes by position in `cells`, which is rebuilt here, so Assign must not take its
    // old values as guesses.
    assigned = false;
    for (const std::uint32_t key : touched) {
        const float n = static_cast<float>(inCell[key]);
        cells.push_back({key, sumR[key] / n, sumG[key] / n, sumB[key] / n, n});
    }
}

// Boxes of cells split, the one with the largest error first, across its
// widest channel at its weighted median, until there are enough.
void TPaletteMaker::MedianCut(int colours)
{
    // A range of `order`. The boxes' ranges never overlap, so sorting within one leaves the others
    // as they are.
    struct TBox {
        std::size_t begin, end;
        int channel = 0;
        float error = 0;
    };
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    const auto value = [&](std::size_t cell, int channel) {
        return channel == 0 ? cells[cell].R : channel == 1 ? cells[cell].G : cells[cell].B;
    };
    const auto measure = [&](TBox& box) {
        double weight = 0, sum[3] = {}, squares[3] = {};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c) {
                const double v = value(order[i], c), w = cells[order[i]].Weight;
                sum[c] += w * v;
                squares[c] += w * v * v;
                if (c == 0)
                    weight += w;
            }
        box.error = 0;
        double widest = -1;
        for (int c = 0; c < 3; ++c) {
            // The weighted sum of squared distances from the mean: values 10 with weight 3 and 20
            // with weight 1 give 700 - 50 * 50 / 4 = 75.
            const double spread = squares[c] - sum[c] * sum[c] / weight;
            box.error += static_cast<float>(spread);
            if (spread > widest) {
                widest = spread;
                box.channel = c;
            }
        }
        // A box of one cell cannot be split; -1 keeps it out whatever rounding left in its error.
        if (box.end - box.begin < 2)
            box.error = -1;
    };
    std::vector<TBox> boxes{{0, cells.size()}};
    measure(boxes[0]);
    while (boxes.size() < static_cast<std::size_t>(colours)) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) { return a.error < b.error; });
        if (widest->error <= 0)
            break;
        TBox box = *widest;
        std::sort(order.begin() + box.begin, order.begin() + box.end,
                  [&](std::size_t a, std::size_t b) { return value(a, box.channel) < value(b, box.channel); });
        double total = 0, half = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += cells[order[i]].Weight;
        // Both halves must get at least one cell, or a division by zero weight follows. Weights 5,
        // 1, 1 split after the first cell, as 10 >= 7; weights 1, 1, 6 do not reach half in time,
        // and the loop's bound puts the split just before the last cell.
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            half += cells[order[i]].Weight;
            split = i + 1;
            if (half * 2 >= total)
                break;
        }
        TBox low{box.begin, split}, high{split, box.end};
        measure(low);
        measure(high);
        *widest = low;
        // The low half has to be stored through `widest` before this, since growing the vector may
        // move the boxes and leave that iterator dangling.
        boxes.push_back(high);
    }
    centres.clear();
    for (const TBox& box : boxes) {
        double weight = 0, r = 0, g = 0, b = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            const TCell& cell = cells[order[i]];
            weight += cell.Weight;
            r += cell.Weight * cell.R;
            g += cell.Weight * cell.G;
            b += cell.Weight * cell.B;
        }
        centres.push_back({float(r / weight), float(g / weight), float(b / weight)});
    }
}

// Each cell's nearest centre. The centres are searched in the order of
// their channels' sum, outwards from the cell's: no centre whose sum is
// further off than sqrt(3) times the best distance can be nearer. The
// search starts from the centre the cell had last (in the round before, or
// for its colours in the frame before), which is near already and so rules
// many of the others out at once.
void TPaletteMaker::Assign()
{
    struct TSorted {
        float Sum, R, G, B;
        std::uint8_t Index;
        bool operator<(const TSorted& other) const { return Sum < other.Sum; }
    };
    std::vector<TSorted> bySum(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i)
        bySum[i] = {centres[i][0] + centres[i][1] + centres[i][2], centres[i][0], centres[i][1], centres[i][2],
                    static_cast<std::uint8_t>(i)};
    std::sort(bySum.begin(), bySum.end());
    const bool hadRound = indexOfCell.size() == cells.size() && assigned;
    indexOfCell.resize(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const TCell& cell = cells[c];
        const float sum = cell.R + cell.G + cell.B;
        const auto start = std::lower_bound(bySum.begin(), bySum.end(), TSorted{sum, 0, 0, 0, 0}) - bySum.begin();
        // In a frame's first round the guess is the key's last index, or 0 for a key not met
        // before. It may date from a larger palette, hence the check against the number of
        // centres. A poor guess only lengthens the search.
        const std::uint8_t guess = hadRound ? indexOfCell[c] : indexOfKey[cell.Key];
        std::uint8_t nearest = guess < centres.size() ? guess : 0;
        const auto& seed = centres[nearest];
        float best = Squared(seed[0] - cell.R) + Squared(seed[1] - cell.G) + Squared(seed[2] - cell.B);
        const auto tryCentre = [&](std::ptrdiff_t i) {
            const TSorted& centre = bySum[i];
            const float distance = Squared(centre.R - cell.R) + Squared(centre.G - cell.G) + Squared(centre.B - cell.B);
            if (distance < best) {
                best = distance;
                nearest = centre.Index;
            }
        };
        const auto size = static_cast<std::ptrdiff_t>(bySum.size());
        for (std::ptrdiff_t up = start, down = start - 1; up < size || down >= 0;) {
            bool going = false;
            // The square of a sum of three differences is at most 3 times the sum of their
            // squares. With best at 12, a centre whose sum is 6 off gives 36 against 36, so its
            // distance is at least 12 and it cannot win. Sums only get further off this way and
            // best only shrinks, so one failure ends the direction for good.
            if (up < size && Squared(bySum[up].Sum - sum) < 3 * best) {
                tryCentre(up++);
                going = true;
            } else {
                up = size;
            }
            if (down >= 0 && Squared(bySum[down].Sum - sum) < 3 * best) {
                tryCentre(down--);
                going = true;
            } else {
                down = -1;
            }
            if (!going)
                break;
        }
        indexOfCell[c] = nearest;
    }
    assigned = true;
}

// Rounds of k-means: cells choose centres, then each chosen centre moves to the weighted mean of
// its cells. As the centres move last, indexOfCell may be out of step on return, and Assign has to
// run again before it is used.
void TPaletteMaker::Refine(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        Assign();
        std::vector<std::array<double, 4>> sums(centres.size());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto& sum = sums[indexOfCell[c]];
            sum[0] += cells[c].Weight * cells[c].R;
            sum[1] += cells[c].Weight * cells[c].G;
            sum[2] += cells[c].Weight * cells[c].B;
            sum[3] += cells[c].Weight;
        }
        for (std::size_t i = 0; i < centres.size(); ++i)
            if (sums[i][3] > 0) // a centre no cell chose stays where it was
                centres[i] = {float(sums[i][0] / sums[i][3]), float(sums[i][1] / sums[i][3]), float(sums[i][2] / sums[i][3])};
    }
}

// The result is overwritten by the next call. With no pixels, Used is 0 and Indices is empty.
const TIndexedFrame& TPaletteMaker::Index(const std::uint8_t* pixels, std::size_t count, int channels, int colours)
{
    Gather(pixels, count, channels);
    if (cells.size() <= static_cast<std::size_t>(colours)) {
        // Every colour its own entry.
        centres.clear();
        for (const TCell& cell : cells)
            centres.push_back({cell.R, cell.G, cell.B});
        first = true; // the next frame starts afresh too
    } else if (first || centres.size() != static_cast<std::size_t>(colours)) {
        // A changed number of colours forces a new cut too: TGifWriter asks for one fewer from its
        // second frame on, so a full first palette is not carried over.
        MedianCut(colours);
        Refine(FirstRounds);
        first = false;
    } else {
        // The centres keep their places from the frame before, so the indices remembered by key
        // still serve as guesses.
        Refine(LaterRounds);
    }
    Assign();
    // Entries past Used are reset as well, because WriteFrame writes them out when it fills the
    // colour table up to a power of two.
    frame.Palette = {};
    frame.Used = static_cast<int>(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i)
        frame.Palette[i] = {static_cast<std::uint8_t>(std::lround(std::clamp(centres[i][0], 0.0f, 255.0f))),
                            static_cast<std::uint8_t>(std::lround(std::clamp(centres[i][1], 0.0f, 255.0f))),
                            static_cast<std::uint8_t>(std::lround(std::clamp(centres[i][2], 0.0f, 255.0f)))};
    // This has to precede the lookup below, which finds each pixel's key freshly written. Keys
    // absent from this frame keep their older index.
    for (std::size_t c = 0; c < cells.size(); ++c)
        indexOfKey[cells[c].Key] = indexOfCell[c];
    frame.Indices.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        frame.Indices[i] = indexOfKey[KeyOf(pixels + i * channels)];
    return frame;
}

} // namespace gifpalette
