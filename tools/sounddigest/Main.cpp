// Rewrites the sound digest file from the engine as it is now. Run it only when a change is meant
// to alter the sound, and say so in the commit that carries the new file:
//
//   build/tools/sounddigest/sounddigest            (rewrites tests/data/sound-digests.txt)
//   build/tools/sounddigest/sounddigest OTHER.txt  (writes elsewhere, e.g. to compare)
//
// It prints the lines that differ from the file it replaces.

#include "tools/sounddigest/SoundDigest.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : ORNIVA_DIGEST_FILE;

    std::map<std::string, uint64_t> before;
    if (std::ifstream old { path })
    {
        std::stringstream text;
        text << old.rdbuf();
        for (const auto& line : orx::digest::parse(text.str()))
            before[line.name] = line.hash;
    }

    const auto lines = orx::digest::renderAll();
    int changed = 0;
    for (const auto& line : lines)
    {
        const auto it = before.find(line.name);
        if (it == before.end() || it->second != line.hash)
        {
            std::printf("changed: %s\n", line.name.c_str());
            ++changed;
        }
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << orx::digest::format(lines);
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%zu renders, %d changed, written to %s\n", lines.size(), changed, path.c_str());
    return 0;
}
