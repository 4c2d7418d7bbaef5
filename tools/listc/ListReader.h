#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Reads the factory sound lists: one sound a line, in bank order (the form is described in
// factory/README.md). Every fault is reported with the file and line it stands on.
namespace listc
{

struct ArpSettings
{
    bool on = false;
    int mode = 0;        // index into the arpeggiator modes
    int octaves = 1;
    int rate = 2;        // index into the tempo divisions ("1/16")
    float gate = 0.6f;
    float swing = 0.f;
};

// One patch setting as code: the member it writes ("cutoff", "mods[0].src") and the literal.
struct Assignment
{
    std::string member;
    std::string literal;
};

struct Sound
{
    int index = 0;
    std::string name;
    float bpm = 0.f;
    ArpSettings arp;
    std::vector<Assignment> assignments;
};

// A line that does not read, with "file:line: what is wrong" as its message.
class ListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads one category's list, appends its sounds to `bank` and returns the category: the file's
// name without folder and extension. The first line's index must be bank.size(), and every
// sound name must be new to the bank. Throws ListError at the first fault.
std::string readList(const std::string& path, std::vector<Sound>& bank);

// Reads one sound line (no comment, no blank line); `where` prefixes every error message.
Sound readSoundLine(std::string_view line, const std::string& where);

// The C++ literal of a float that reads back to exactly the same value ("0.45f", "-0.f").
std::string floatLiteral(float value);

} // namespace listc
