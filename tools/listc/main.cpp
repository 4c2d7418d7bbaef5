// The factory list compiler: reads the category lists in bank order and writes the code of
// the factory sounds. On the first fault it prints "file:line: what is wrong", writes nothing
// and exits with 1, which stops the build.
//
//   listc --out DIR BASS.txt LEAD.txt ... ATMOS.txt

#include "tools/listc/CodeWriter.h"
#include "tools/listc/ListReader.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        std::cerr << path << ": cannot be written\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3 || args[0] != "--out")
    {
        std::cerr << "usage: listc --out DIR LIST...\n";
        return 2;
    }
    const std::string outDir = args[1];

    std::vector<listc::Sound> bank;
    std::vector<std::pair<std::string, size_t>> categories; // name and first sound
    try
    {
        for (size_t i = 2; i < args.size(); ++i)
        {
            const size_t first = bank.size();
            const std::string category = listc::readList(args[i], bank);
            for (const auto& [seen, unused] : categories)
                if (seen == category)
                    throw listc::ListError(args[i] + ": the category " + category + " is already listed");
            categories.emplace_back(category, first);
        }
    }
    catch (const listc::ListError& e)
    {
        std::cerr << e.what() << '\n';
        return 1;
    }

    std::error_code ignored; // a folder that cannot be made shows as a file that cannot be written
    std::filesystem::create_directories(outDir, ignored);
    std::vector<std::string> names;
    bool written = true;
    for (size_t c = 0; c < categories.size(); ++c)
    {
        const auto& [name, first] = categories[c];
        const size_t end = c + 1 < categories.size() ? categories[c + 1].second : bank.size();
        const std::vector<listc::Sound> sounds(bank.begin() + first, bank.begin() + end);
        written &= writeFile(outDir + "/Factory" + name + ".cpp", listc::categorySource(name, sounds));
        names.push_back(name);
    }
    written &= writeFile(outDir + "/FactoryLists.h", listc::listsHeader(names, bank.size()));
    return written ? 0 : 1;
}
