/*
 * Writes small BASS.txt lists to a scratch directory, runs the compiler binary at ORX_LISTC_PATH
 * on them through the shell, and checks its exit code, its messages and the C++ source it
 * generates. Each test starts with compile(), which leaves the printed text in `output` and the
 * generated files under dir/out; generatedSource() and soundBody() then read those files back. The
 * generated code is compared as text and not built here, so the expected strings must match the
 * compiler's spelling exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

// Runs the factory list compiler as the build does, on small lists written here.
namespace
{

namespace fs = std::filesystem;

class ListCompiler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's directory.
        // Removing the directory first clears what an interrupted run with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("listc-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override { fs::remove_all(dir); }

    // Writes `text` as the list BASS.txt, runs the compiler on it and returns its exit code;
    // what it printed lands in `output`.
    int compile(const std::string& text)
    {
        const fs::path list = dir / "BASS.txt";
        // The stream is a temporary, so the list is flushed and closed at the end of this
        // statement, before the compiler opens it.
        std::ofstream(list) << text;
        const fs::path log = dir / "log.txt";
        // The single quotes keep paths with spaces whole in the shell. 2>&1 has to follow the
        // redirection to the log, or error messages would miss the file.
        const std::string command = std::string("'") + ORX_LISTC_PATH + "' --out '" + (dir / "out").string() + "' '"
                                    + list.string() + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ostringstream printed;
        printed << std::ifstream(log).rdbuf();
        output = printed.str();
        // std::system returns a wait status, not the exit code itself, so it has to be unpacked.
        // An abnormal end gives -1, which matches neither the 0 nor the 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The generated category source.
    std::string generatedSource() const
    {
        // When the file is absent nothing is inserted and the result is empty, so a later search
        // in it finds nothing.
        std::ostringstream source;
        source << std::ifstream(dir / "out" / "FactoryBASS.cpp").rdbuf();
        return source.str();
    }

    // The statements of sound function `index` in the generated category source.
    std::string soundBody(int index) const
    {
        const std::string text = generatedSource();
        // The "()" straight after the number ends the match there: without it, a search for sound1
        // could stop at sound10.
        const size_t start = text.find("kyv::Patch sound" + std::to_string(index) + "()");
        if (start == std::string::npos)
            return {};
        // If the return is not found, `end` is npos and the substr below simply runs to the end of
        // the text.
        const size_t end = text.find("return p;", start);
        return text.substr(start, end - start);
    }

    fs::path dir;
    std::string output;
};

// Takes index 0 and the name "Deep Sub Legato". The duplicate-name and bank-order rows of badLists
// depend on both.
const char* const goodLine = "- 0 \"Deep Sub Legato\", 78 BPM: o2lvl 0, cutoff 260, mono on.\n";

struct BadListCase
{
    const char* fault;
    const char* list;   // a comment and a good first line come before it
    // Only a fragment of the expected message; the file and line prefix is checked separately.
    const char* message;
};

// The rows use index 1, the one due after goodLine, except the bank-order row, which jumps to 2.
// "5o0" and "nan" are worth testing because a bare strtof would accept both, the first as 5.
const BadListCase badLists[] = {
    { "missing comma", "- 1 \"Octave Pulse\" 112 BPM.\n", "tempo followed by BPM" },
    { "no tempo unit", "- 1 \"Octave Pulse\", 112.\n", "tempo followed by BPM" },
    { "no full stop", "- 1 \"Octave Pulse\", 112 BPM: cutoff 500\n", "full stop" },
    { "unknown field", "- 1 \"Octave Pulse\", 112 BPM: cutof 500.\n", "unknown field 'cutof'" },
    { "unknown choice", "- 1 \"Octave Pulse\", 112 BPM: ftype LOWPASS.\n", "unknown choice for ftype 'LOWPASS'" },
    { "not a number", "- 1 \"Octave Pulse\", 112 BPM: cutoff 5o0.\n", "'5o0' is not a number" },
    { "not a number either", "- 1 \"Octave Pulse\", 112 BPM: res nan.\n", "'nan' is not a number" },
    { "fraction in a whole-number field", "- 1 \"Octave Pulse\", 112 BPM: poles 2.5.\n", "not a whole number" },
    { "switch neither on nor off", "- 1 \"Octave Pulse\", 112 BPM: mono yes.\n", "'on' or 'off'" },
    { "field twice", "- 1 \"Octave Pulse\", 112 BPM: res 0.1, res 0.2.\n", "given twice" },
    { "unknown matrix source", "- 1 \"Octave Pulse\", 112 BPM: m1 LFO 3 > CUTOFF 0.5.\n", "modulation source" },
    { "matrix slot 9", "- 1 \"Octave Pulse\", 112 BPM: m9 LFO 1 > CUTOFF 0.5.\n", "m1 to m8" },
    { "unknown arpeggiator rate",
      "- 1 \"Octave Pulse\", 112 BPM; arp on: UP, 2 oct, rate 1/7, gate 0.6, swing 0.\n", "arpeggiator rate" },
    { "duplicate name", "- 1 \"Deep Sub Legato\", 112 BPM.\n", "already used by sound 0" },
    { "index out of bank order", "- 2 \"Octave Pulse\", 112 BPM.\n", "out of bank order, expected 1" },
    { "name with a quote mark", "- 1 \"Octave \\Pulse\", 112 BPM.\n", "letters, digits and spaces" },
};

TEST_F(ListCompiler, RejectsAFaultyLineWithItsFileAndLineAndWritesNothing)
{
    for (const BadListCase& c : badLists)
    {
        SCOPED_TRACE(c.fault);
        // All rows share one directory, so a header written during an earlier row would otherwise
        // fail the last check of this one.
        fs::remove_all(dir / "out");
        EXPECT_EQ(compile(std::string("# a comment, then a blank line\n\n") + goodLine + c.list), 1);
        EXPECT_NE(output.find("BASS.txt:4: "), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // goodLine alone would compile, so the absent header shows that one faulty line holds back
        // the output for the whole list.
        EXPECT_FALSE(fs::exists(dir / "out" / "FactoryLists.h"));
    }
}

struct ChoiceAliasCase
{
    const char* field;
    const char* parameterName;
    const char* chipName;
    // The statement that both names must produce in the sound function.
    const char* stored;
};

const ChoiceAliasCase choiceAliases[] = {
    { "ftype", "SVF LP", "LP", "p.ftype = 3;" },
    { "ftype", "SVF HP", "HP", "p.ftype = 4;" },
    { "ftype", "SVF BP", "BP", "p.ftype = 5;" },
    { "lfo1wave", "SINE", "SIN", "p.lfo1wave = 0;" },
    { "lfo2wave", "SQUARE", "SQR", "p.lfo2wave = 3;" },
};

TEST_F(ListCompiler, ReadsEitherNameOfAChoiceAsTheSameValue)
{
    std::string list;
    int index = 0;
    for (const ChoiceAliasCase& c : choiceAliases)
        for (const char* name : { c.parameterName, c.chipName })
        {
            // Row k fills sounds 2k and 2k + 1, the parameter name first: SINE in row 3 becomes
            // sound 6 and SIN sound 7. The indices must run on without a gap, since the compiler
            // rejects a list out of bank order.
            list += "- " + std::to_string(index) + " \"Alias Sound " + std::to_string(index) + "\", 100 BPM: " + c.field
                    + " " + name + ".\n";
            ++index;
        }
    // The arpeggiator mode reads the panel's chip names too.
    list += "- 10 \"Arp Sound Long\", 100 BPM; arp on: BASS+CHORD, 1 oct, rate 1/8, gate 0.5, swing 0.\n";
    // Indices 10 and 11 follow the five alias rows of two sounds each; another row in
    // choiceAliases moves them, and the sound10 and sound11 expected below.
    list += "- 11 \"Arp Sound Chip\", 100 BPM; arp on: BASS+CHD, 1 oct, rate 1/8, gate 0.5, swing 0.\n";
    ASSERT_EQ(compile(list), 0) << output;

    index = 0;
    for (const ChoiceAliasCase& c : choiceAliases)
    {
        SCOPED_TRACE(c.chipName);
        EXPECT_NE(soundBody(index).find(c.stored), std::string::npos) << soundBody(index);
        EXPECT_NE(soundBody(index + 1).find(c.stored), std::string::npos) << soundBody(index + 1);
        index += 2;
    }
    // The arpeggiator is stored in the bank record, not in the sound function, so the whole source
    // is searched. Both spellings of the mode must give the same 7.
    const std::string source = generatedSource();
    for (const char* record : { "{ \"Arp Sound Long\", \"BASS\", 100.f, &sound10, true, 7,",
                                "{ \"Arp Sound Chip\", \"BASS\", 100.f, &sound11, true, 7," })
        EXPECT_NE(source.find(record), std::string::npos) << record;
}

TEST_F(ListCompiler, StoresOscillatorTwoModesAsEngineCodesAndKeepsValuesAsWritten)
{
    // Covers signs and fractions that reformatting could lose, "-0" among them. Matrix slots count
    // from 1 in the list and from 0 in the patch, so m2 must come out as mods[1].
    ASSERT_EQ(compile("- 0 \"Code Sound A\", 90 BPM: o2mode FM, drive -0.006, o2semi 7.02, warmth -0, "
                      "m2 FILTER ENV > OSC2 LEVEL -0.25.\n"
                      "- 1 \"Code Sound B\", 90 BPM; arp on: BASS+CHORD, 3 oct, rate 1/8D, gate 0.3, swing 0.4: "
                      "o2mode WAVETABLE, wt2table Bit Grit, supersaw on, legato off.\n"),
              0)
        << output;
    const std::string a = soundBody(0), b = soundBody(1);
    for (const char* s : { "p.o2mode = 2;", "p.drive = -0.006f;", "p.o2semi = 7.02f;", "p.warmth = -0.f;",
                           "p.mods[1].src = 3;", "p.mods[1].dst = 17;", "p.mods[1].amt = -0.25f;" })
        EXPECT_NE(a.find(s), std::string::npos) << s << "\n" << a;
    // The legacy flag is stored as written; o1mode stays untouched.
    for (const char* s : { "p.o2mode = 3;", "p.wt2table = 7;", "p.supersaw = true;", "p.legato = false;" })
        EXPECT_NE(b.find(s), std::string::npos) << s << "\n" << b;
    EXPECT_EQ(b.find("o1mode"), std::string::npos);

    // After the function come the arpeggiator settings in the order of the list: on, mode
    // BASS+CHORD as 7, 3 octaves, rate 1/8D as 6, gate 0.3 and swing 0.4.
    EXPECT_NE(generatedSource().find("{ \"Code Sound B\", \"BASS\", 90.f, &sound1, true, 7, 3, 6, 0.3f, 0.4f }"),
              std::string::npos);
}

} // namespace
