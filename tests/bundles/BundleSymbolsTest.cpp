#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

template <typename T>
bool readAt(std::ifstream& file, std::streamoff offset, T* out, std::size_t count)
{
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
    return static_cast<bool>(file);
}

// The section headers of a 64-bit ELF file; none when it can't be read as one.
std::vector<Elf64_Shdr> sectionHeaders(std::ifstream& file)
{
    Elf64_Ehdr header {};
    if (!readAt(file, 0, &header, 1) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(file, static_cast<std::streamoff>(header.e_shoff), sections.data(), sections.size()))
        return {};
    return sections;
}

// The symbols a 64-bit ELF library defines for the rest of the process to bind to: defined, of
// global, weak or unique binding, and of default or protected visibility. Empty when the file
// can't be read as one.
std::vector<std::string> exportedSymbols(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const auto sections = sectionHeaders(file);

    std::vector<std::string> names;
    for (const auto& table : sections)
    {
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size())
            continue;
        const auto& stringSection = sections[table.sh_link];
        std::vector<char> strings(stringSection.sh_size + 1, '\0');
        std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
        if (!readAt(file, static_cast<std::streamoff>(stringSection.sh_offset), strings.data(), stringSection.sh_size)
            || !readAt(file, static_cast<std::streamoff>(table.sh_offset), symbols.data(), symbols.size()))
            return {};
        for (const auto& symbol : symbols)
        {
            const int binding = ELF64_ST_BIND(symbol.st_info);
            const int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name < stringSection.sh_size
                && (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
                && (visibility == STV_DEFAULT || visibility == STV_PROTECTED))
                names.emplace_back(&strings[symbol.st_name]);
        }
    }
    return names;
}

// The libraries a 64-bit ELF library names for the loader to load with it (its DT_NEEDED
// entries). Empty when the file can't be read as one.
std::vector<std::string> neededLibraries(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const auto sections = sectionHeaders(file);

    std::vector<std::string> names;
    for (const auto& table : sections)
    {
        if (table.sh_type != SHT_DYNAMIC || table.sh_link >= sections.size())
            continue;
        const auto& stringSection = sections[table.sh_link];
        std::vector<char> strings(stringSection.sh_size + 1, '\0');
        std::vector<Elf64_Dyn> entries(table.sh_size / sizeof(Elf64_Dyn));
        if (!readAt(file, static_cast<std::streamoff>(stringSection.sh_offset), strings.data(), stringSection.sh_size)
            || !readAt(file, static_cast<std::streamoff>(table.sh_offset), entries.data(), entries.size()))
            return {};
        for (const auto& entry : entries)
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < stringSection.sh_size)
                names.emplace_back(&strings[entry.d_un.d_val]);
    }
    return names;
}

std::string demangled(const std::string& name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && text != nullptr ? std::string(text.get()) : name;
}

struct Bundle
{
    const char* format;
    const char* library;
    const char* entryPoint;
};
const Bundle bundles[] = {
    { "VST3", VST3_LIBRARY_PATH, "GetPluginFactory" },
    { "LV2", LV2_LIBRARY_PATH, "lv2_descriptor" },
};

// Nothing of the instrument leaves its library: a host that opens one bundle for every library to
// share, or loads two builds of the plug-in (this VST3 beside an older LV2, say), would otherwise
// bind one library's calls to the other's code, with its data layout and its tables.
TEST(BundleSymbols, ExportTheEntryPointsAndNothingOfTheInstrument)
{
    for (const auto& bundle : bundles)
    {
        const auto symbols = exportedSymbols(bundle.library);
        EXPECT_NE(std::find(symbols.begin(), symbols.end(), bundle.entryPoint), symbols.end())
            << bundle.format << ": " << bundle.library;
        for (const auto& name : symbols)
        {
            const auto readable = demangled(name);
            EXPECT_EQ(readable.find("kyv::"), std::string::npos) << bundle.format << " exports " << readable;
            EXPECT_EQ(readable.find("orx::"), std::string::npos) << bundle.format << " exports " << readable;
        }
    }
}

// The plug-ins load where there is no X (a render server): a library that lists one of X's among
// the libraries it needs does not load there at all. The toolkit and the instrument take X at run
// time, where there is a display.
TEST(BundleSymbols, LoadWithoutX)
{
    for (const auto& bundle : bundles)
    {
        const auto needed = neededLibraries(bundle.library);
        EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end())
            << bundle.format << ": " << bundle.library << " was not read";
        for (const auto& library : needed)
            EXPECT_EQ(library.rfind("libX", 0), std::string::npos) << bundle.format << " needs " << library;
    }
}

} // namespace
