#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orx::digest
{

// One line of the digest file: what was rendered and the 64-bit hash of its samples.
struct Line
{
    std::string name;   // a factory sound's name, or "switch: A -> B" for an engine switch
    uint64_t hash = 0;
};

// FNV-1a over the bit patterns of the samples: the hash changes when any output bit changes.
uint64_t hashSamples(const std::vector<float>& left, const std::vector<float>& right);

// Renders a short phrase of every factory sound in bank order, then the engine switches between
// the first sounds of neighbouring categories, and hashes each render. Deterministic: the same
// engine gives the same lines on every run, whatever the number of threads used.
std::vector<Line> renderAll();

// Text form, one line each: 16 hex digits, a space, the name. Read back by parse.
std::string format(const std::vector<Line>& lines);
std::vector<Line> parse(const std::string& text);

} // namespace orx::digest
