#include "engine/ArpPattern.h"

#include <algorithm>
#include <cmath>

namespace kyv
{
namespace
{

// Insertion sort by note: stable, so of two keys giving the same note the first pressed
// stays first (and survives the de-duplication), and it never allocates, unlike
// std::stable_sort. The lists are a few dozen notes at most.
void sortByNote(std::vector<PlayedKey>& keys)
{
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        const PlayedKey k = keys[i];
        std::size_t j = i;
        for (; j > 0 && keys[j - 1].note > k.note; --j)
            keys[j] = keys[j - 1];
        keys[j] = k;
    }
}

// Only neighbours are compared: in press order a note repeated later stays.
void dropRepeatedNeighbours(std::vector<PlayedKey>& keys)
{
    const auto last = std::unique(keys.begin(), keys.end(),
                                  [](const PlayedKey& a, const PlayedKey& b) { return a.note == b.note; });
    keys.erase(last, keys.end());
}

// The held notes, ascending, each once, in one octave.
void distinctAscending(const std::vector<PlayedKey>& held, std::vector<PlayedKey>& out)
{
    out.assign(held.begin(), held.end());
    sortByNote(out);
    dropRepeatedNeighbours(out);
}

PlayedKey bassNote(const std::vector<PlayedKey>& ascending)
{
    const PlayedKey& lowest = ascending.front();
    return { std::max(lowest.note, 12) - 12, lowest.vel };
}

std::size_t wrapIndex(int64_t index, std::size_t size)
{
    return static_cast<std::size_t>(static_cast<uint64_t>(index) % size);
}

} // namespace

void buildArpList(const std::vector<PlayedKey>& held, int32_t mode, int32_t octaves,
                  std::vector<PlayedKey>& scratch, std::vector<PlayedKey>& list)
{
    std::vector<PlayedKey>& unique = scratch;
    unique.assign(held.begin(), held.end());
    if (mode != arp::asPlayed)
        sortByNote(unique);
    dropRepeatedNeighbours(unique);

    // The octaves are appended as whole copies, not merged: a chord wider than an octave
    // does not come out ascending.
    list.clear();
    const int32_t octaveCount = std::clamp(octaves, 1, 4);
    for (int32_t o = 0; o < octaveCount; ++o)
        for (const PlayedKey& u : unique)
            if (u.note + 12 * o <= 127)
                list.push_back({ u.note + 12 * o, u.vel });

    const std::size_t size = list.size();
    switch (mode)
    {
    case arp::down:
        std::reverse(list.begin(), list.end());
        break;
    case arp::upDown: // the turning notes are not repeated
        if (size >= 3)
            for (std::size_t i = size - 2; i >= 1; --i)
            {
                const PlayedKey k = list[i];
                list.push_back(k);
            }
        break;
    case arp::downUp:
        std::reverse(list.begin(), list.end());
        if (size >= 3)
            for (std::size_t i = 1; i + 1 < size; ++i)
            {
                const PlayedKey k = list[size - 1 - i];
                list.push_back(k);
            }
        break;
    default:
        break;
    }
}

void chooseArpNotes(const std::vector<PlayedKey>& list, const std::vector<PlayedKey>& held,
                    int32_t mode, int64_t& index, uint32_t& rng,
                    std::vector<PlayedKey>& scratch, std::vector<PlayedKey>& notes)
{
    notes.clear();
    if (list.empty())
        return;

    switch (mode)
    {
    case arp::chord:
        notes.assign(list.begin(), list.end());
        return;
    case arp::random:
    {
        rng = rng * 1664525u + 1013904223u;
        notes.push_back(list[(rng >> 8) % list.size()]);
        return;
    }
    case arp::bassChord:
    {
        std::vector<PlayedKey>& ascending = scratch;
        distinctAscending(held, ascending);
        const int64_t i = index++;
        if (i % 2 == 0)
            notes.push_back(bassNote(ascending));
        else
            notes.assign(ascending.begin(), ascending.end());
        return;
    }
    case arp::broken:
    {
        // The bass note followed by the arpeggio list.
        std::vector<PlayedKey>& ascending = scratch;
        distinctAscending(held, ascending);
        const std::size_t i = wrapIndex(index++, list.size() + 1);
        notes.push_back(i == 0 ? bassNote(ascending) : list[i - 1]);
        return;
    }
    default:
        notes.push_back(list[wrapIndex(index++, list.size())]);
        return;
    }
}

float accentFactor(double pos, float stepBeats, float accent)
{
    // Truncation, not floor: a negative position gives a negative fraction.
    const double x = pos + 1e-6;
    const double fraction = x - std::trunc(x);
    return fraction < stepBeats / 2.f ? 1.f + 0.3f * accent : 1.f - 0.2f * accent;
}

void applyAccent(std::vector<PlayedKey>& notes, double pos, float stepBeats, float accent)
{
    const float factor = accentFactor(pos, stepBeats, accent);
    for (PlayedKey& k : notes)
        k.vel = std::clamp(k.vel * factor, 0.05f, 1.f);
}

} // namespace kyv
