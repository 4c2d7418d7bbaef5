/*
 * Checks the sounds of the built bank against text profiles. readProfile() parses a profile into
 * field lines and groups of rules, while valuesOf() turns the sounds into a table from field name
 * to bank index to float. checkProfile() compares the two, with checkField() for each patch field
 * and checkRule() for each group rule, and returns the failures as text; an empty list means a
 * match. patchFields() supplies the field names for both sides, and "dlytime" is added as a value
 * derived from delay time and tempo. ProfileTest runs this on real categories, and ProfileCheck
 * feeds it wrong profiles to show that it can fail.
 */
#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"
#include "tests/factory/PatchCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Each category of the first half of the bank is voiced within a profile (factory/profiles):
// how many sounds set each field, the range over the category, the values sounds share, and
// the settings of each family. Recomputing every profile from the built bank catches a sound
// voiced outside its family, a slip in a list, or a profile that no longer fits its sounds.
namespace
{

// ---- the patch fields by the names the profiles use ---------------------------------------------

using Getter = float (*)(const kyv::Patch&);

// Every field is read as a float, whatever its type, so one table and one comparison serve them
// all; a bool becomes 0 or 1.
struct FieldDef
{
    const char* name;
    Getter get;
};

// The name is the member's own spelling, so a profile has to write a matrix field as
// "mods[0].src". The trailing comma lets uses stand side by side in the initializer below.
#define ORX_FIELD(member) FieldDef { #member, [](const kyv::Patch& p) { return static_cast<float>(p.member); } },

// The scalar fields, then the matrix slots.
const std::vector<FieldDef>& patchFields()
{
    // Built once, on the first call. The matrix slots are spelled out because the shared field
    // macro holds the scalar fields only.
    static const std::vector<FieldDef> fields {
        FACTORY_TEST_PATCH_FIELDS(ORX_FIELD)
        ORX_FIELD(mods[0].src) ORX_FIELD(mods[0].dst) ORX_FIELD(mods[0].amt)
        ORX_FIELD(mods[1].src) ORX_FIELD(mods[1].dst) ORX_FIELD(mods[1].amt)
        ORX_FIELD(mods[2].src) ORX_FIELD(mods[2].dst) ORX_FIELD(mods[2].amt)
        ORX_FIELD(mods[3].src) ORX_FIELD(mods[3].dst) ORX_FIELD(mods[3].amt)
        ORX_FIELD(mods[4].src) ORX_FIELD(mods[4].dst) ORX_FIELD(mods[4].amt)
        ORX_FIELD(mods[5].src) ORX_FIELD(mods[5].dst) ORX_FIELD(mods[5].amt)
        ORX_FIELD(mods[6].src) ORX_FIELD(mods[6].dst) ORX_FIELD(mods[6].amt)
        ORX_FIELD(mods[7].src) ORX_FIELD(mods[7].dst) ORX_FIELD(mods[7].amt)
    };
    return fields;
}

#undef ORX_FIELD

// Values are told apart by their bits, so -0 counts as set where the default is 0.
bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The words give the same 1 and 0 that the getters make of a bool. strtof keeps the sign of "-0",
// which the comparison by bits relies on.
float parseValue(const std::string& token)
{
    if (token == "true")
        return 1.f;
    if (token == "false")
        return 0.f;
    return std::strtof(token.c_str(), nullptr);
}

// ---- the profile ------------------------------------------------------------------------------

struct FieldLine
{
    // Number of sounds whose value differs from the default.
    int sounds = 0;
    // Range over every sound of the category, those left at the default included.
    float lo = 0.f, hi = 0.f;
    // What the set values missing from `listed` may do. "none": there are no such values; "once":
    // no two sounds share one; "more": some are shared, but by no more sounds than the least
    // shared listed value.
    std::string rest = "none";
    // Shared values, each with the exact number of sounds that hold it. Defaults are not counted,
    // so a listed default would be found 0 times.
    std::vector<std::pair<float, int>> listed;
};

// One condition on one field of a group's sounds. The arguments stay text because "same" and
// "within" take a field name where the other kinds take numbers.
struct Rule
{
    std::string kind, field;
    std::vector<std::string> args;
};

struct Group
{
    std::string name;
    // Indices into the whole bank, not offsets within the category.
    std::vector<int> members;
    std::vector<Rule> rules;
};

struct Profile
{
    std::string category;
    // The category covers the bank indices from first up to, but not including, first + count.
    int first = 0, count = 0;
    // A patch field without an entry here is expected to be at its default in every sound.
    std::map<std::string, FieldLine> fields;
    std::vector<Group> groups;
};

// Reads up to the end of the line. Ranges include both ends, so "0-3" gives 0, 1, 2, 3. A word
// that does not start with a number makes std::stoi throw.
std::vector<int> readIndices(std::istringstream& in)
{
    std::vector<int> out;
    std::string t;
    while (in >> t)
    {
        // The search starts at the second character, so a leading minus is not taken for the dash
        // of a range.
        const auto dash = t.find('-', 1);
        if (dash == std::string::npos)
            out.push_back(std::stoi(t));
        else
            for (int i = std::stoi(t.substr(0, dash)); i <= std::stoi(t.substr(dash + 1)); ++i)
                out.push_back(i);
    }
    return out;
}

// The first word of a line decides how the rest is read. The category line has to come before any
// "group ... except" line, which needs first and count to work out its members.
Profile readProfile(std::istream& in)
{
    Profile p;
    std::string line;
    while (std::getline(in, line))
    {
        // Cuts off a comment. Without a '#', find gives npos and the whole line stays; a line with
        // no words left is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        if (kind == "category")
        {
            words >> p.category >> p.first >> p.count;
        }
        else if (kind == "field")
        {
            std::string name, lo, hi, token;
            FieldLine f;
            words >> name >> f.sounds >> lo >> hi >> f.rest;
            f.lo = parseValue(lo);
            f.hi = parseValue(hi);
            while (words >> token)
            {
                // "500*2" means that the value 500 is held by 2 sounds.
                const auto star = token.rfind('*');
                f.listed.emplace_back(parseValue(token.substr(0, star)), std::stoi(token.substr(star + 1)));
            }
            p.fields[name] = f;
        }
        else if (kind == "group")
        {
            Group g;
            words >> g.name;
            std::string next;
            const auto mark = words.tellg();
            if (words >> next && next == "except")
            {
                // The members are the rest of the category: with first 0 and count 4, "except 1"
                // leaves 0, 2 and 3.
                const std::vector<int> excluded = readIndices(words);
                for (int i = p.first; i < p.first + p.count; ++i)
                    if (std::find(excluded.begin(), excluded.end(), i) == excluded.end())
                        g.members.push_back(i);
            }
            else
            {
                // The word just read was an index, so reading goes back to before it. A lone index
                // also reaches the end of the line, and that state has to be cleared as well.
                words.clear();
                words.seekg(mark);
                g.members = readIndices(words);
            }
            p.groups.push_back(g);
        }
        else if (!p.groups.empty())
        {
            // Any other first word is taken as a rule of the latest group. It is not checked here;
            // checkRule() reports a kind it does not know.
            Rule r { kind, "", {} };
            words >> r.field;
            for (std::string a; words >> a;)
                r.args.push_back(a);
            p.groups.back().rules.push_back(r);
        }
    }
    return p;
}

// ---- checking sounds against it -----------------------------------------------------------------

// The value of every field, and "dlytime", for every bank index of the category.
using Values = std::map<std::string, std::map<int, float>>;

// A sound that writes the default value out explicitly still counts as not setting the field.
bool isSet(float v, float def) { return !same(v, def); }

// Appends one message per mismatch and carries on, so a single run shows everything that is wrong
// with a field. For cutoffs 500, 500, 900 and the default 1200 it finds 3 set, range 500 to 1200,
// and 500 held twice; 900 is the one unlisted value, which "once" allows.
void checkField(const Profile& p, const std::string& name, float def, const Values& values,
                std::vector<std::string>& fails)
{
    const auto line = p.fields.find(name);
    // A field the profile leaves out gets a line saying that nobody sets it, so a sound that does
    // set it fails the count.
    const FieldLine f = line != p.fields.end() ? line->second : FieldLine { 0, def, def, "none", {} };
    const std::map<int, float>& vals = values.at(name);

    int setCount = 0;
    // The range starts from the first sound, so the category must hold at least one.
    float lo = vals.begin()->second, hi = lo;
    std::vector<std::pair<float, int>> held;   // each set value with its count
    for (const auto& [index, v] : vals)
    {
        // The range is widened before defaults are skipped, because they belong to it.
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (!isSet(v, def))
            continue;
        ++setCount;
        auto it = std::find_if(held.begin(), held.end(), [v](const auto& h) { return same(h.first, v); });
        if (it == held.end())
            held.emplace_back(v, 1);
        else
            ++it->second;
    }
    const std::string at = p.category + " " + name + ": ";
    if (setCount != f.sounds)
        fails.push_back(at + std::to_string(setCount) + " sounds set it, the profile says " + std::to_string(f.sounds));
    // Compared as numbers, unlike the counts: here -0 and 0 are equal.
    if (lo != f.lo || hi != f.hi)
        fails.push_back(at + "range " + std::to_string(lo) + ".." + std::to_string(hi));

    // Starts above any real count, so that without listed values "more" has no upper limit.
    int leastListed = 1 << 30;
    for (const auto& [v, c] : f.listed)
    {
        leastListed = std::min(leastListed, c);
        auto it = std::find_if(held.begin(), held.end(), [v](const auto& h) { return same(h.first, v); });
        const int n = it == held.end() ? 0 : it->second;
        if (n != c)
            fails.push_back(at + std::to_string(v) + " held " + std::to_string(n) + " times, not " + std::to_string(c));
    }
    // Of the unlisted values: how many there are, how many are shared by several sounds, and the
    // highest count among them.
    int others = 0, repeated = 0, mostRepeated = 0;
    for (const auto& [v, c] : held)
    {
        const bool listed = std::any_of(f.listed.begin(), f.listed.end(), [v](const auto& l) { return same(l.first, v); });
        if (listed)
            continue;
        ++others;
        repeated += c > 1 ? 1 : 0;
        mostRepeated = std::max(mostRepeated, c);
    }
    if (f.rest == "none" && others > 0)
        fails.push_back(at + "holds values beyond the listed ones");
    if (f.rest == "once" && repeated > 0)
        fails.push_back(at + "an unlisted value repeats");
    // At least one unlisted value has to repeat, otherwise "once" would be the right word, and
    // none may be held more often than the least shared listed value.
    if (f.rest == "more" && (repeated == 0 || mostRepeated > leastListed))
        fails.push_back(at + "the unlisted repeats do not fit");
}

// `mv` holds the members' values of the rule's field. `other` holds their values of the second
// field in the same order and is filled only for "same" and "within". An empty result means the
// rule holds.
std::string checkRule(const Rule& r, const std::vector<float>& mv, float def, const std::vector<float>& other,
                      float otherDef)
{
    std::vector<float> a;
    for (const std::string& s : r.args)
        a.push_back(parseValue(s));
    const auto all = [&](auto pred) { return std::all_of(mv.begin(), mv.end(), pred); };
    const auto count = [&](auto pred) { return static_cast<int>(std::count_if(mv.begin(), mv.end(), pred)); };
    // Makes the stated ends exact: for 500 and 900, "range 500 1000" fails because no member holds
    // 1000, though both lie inside.
    const auto holds = [&](float x) { return std::any_of(mv.begin(), mv.end(), [x](float v) { return same(v, x); }); };
    bool ok = true;
    // Three kinds judge a range. "range" covers all members and needs both ends held, "setrange"
    // does the same but passes over members at the default, and "inside" also passes over those
    // but does not need the ends held.
    if (r.kind == "eq")
        ok = all([&](float v) { return same(v, a[0]); });
    else if (r.kind == "oneof")
        ok = all([&](float v) { return std::any_of(a.begin(), a.end(), [v](float x) { return same(v, x); }); });
    else if (r.kind == "range")
        ok = all([&](float v) { return a[0] <= v && v <= a[1]; }) && holds(a[0]) && holds(a[1]);
    else if (r.kind == "setrange")
        ok = all([&](float v) { return !isSet(v, def) || (a[0] <= v && v <= a[1]); })
             && holds(a[0]) && holds(a[1]) && isSet(a[0], def) && isSet(a[1], def);
    else if (r.kind == "inside")
        ok = all([&](float v) { return !isSet(v, def) || (a[0] <= v && v <= a[1]); });
    else if (r.kind == "set")
        ok = all([&](float v) { return isSet(v, def); });
    else if (r.kind == "sets")
        ok = count([&](float v) { return isSet(v, def); }) == static_cast<int>(a[0]);
    else if (r.kind == "count")
        ok = count([&](float v) { return same(v, a[0]); }) == static_cast<int>(a[1]);
    else if (r.kind == "below")
        ok = count([&](float v) { return v < a[0]; }) == static_cast<int>(a[1]);
    else if (r.kind == "above")
        ok = count([&](float v) { return v > a[0]; }) == static_cast<int>(a[1]);
    else if (r.kind == "same" || r.kind == "within")
        for (size_t i = 0; i < mv.size(); ++i)
        {
            // "same" wants both fields set in exactly the same sounds. "within" goes one way:
            // wherever this field is set the other must be too, but the other may be set alone.
            const bool here = isSet(mv[i], def), there = isSet(other[i], otherDef);
            ok = ok && (r.kind == "same" ? here == there : (!here || there));
        }
    else
        return "unknown rule";
    return ok ? "" : "does not hold";
}

std::vector<std::string> checkProfile(const Profile& p, const Values& values)
{
    // A freshly built patch supplies the defaults that decide what counts as set.
    const kyv::Patch defaults;
    std::map<std::string, float> def;
    for (const FieldDef& f : patchFields())
        def[f.name] = f.get(defaults);
    // Not a patch field, so the loop above does not add it. With this entry the rules can use it
    // like the others, division 0 counting as not set.
    def["dlytime"] = 0.f;

    std::vector<std::string> fails;
    for (const FieldDef& f : patchFields())
        checkField(p, f.name, def[f.name], values, fails);
    // checkField() looks up known names only, so a misspelt field line would go unnoticed without
    // this loop.
    for (const auto& [name, line] : p.fields)
        if (!def.count(name))
            fails.push_back(p.category + ": the profile names an unknown field " + name);

    for (const Group& g : p.groups)
        for (const Rule& r : g.rules)
        {
            // Checked first so that an unknown name becomes a message instead of an exception from
            // the lookups below. "same" and "within" must name a second field, or at(0) throws.
            if (!values.count(r.field) || ((r.kind == "same" || r.kind == "within") && !values.count(r.args.at(0))))
            {
                fails.push_back(p.category + " group " + g.name + ": unknown field in " + r.kind + " " + r.field);
                continue;
            }
            std::vector<float> mv, other;
            for (int i : g.members)
            {
                // Throws if a group lists an index outside the category, as only the category's
                // sounds are in the table.
                mv.push_back(values.at(r.field).at(i));
                if (r.kind == "same" || r.kind == "within")
                    other.push_back(values.at(r.args[0]).at(i));
            }
            const float otherDef = other.empty() ? 0.f : def[r.args[0]];
            const std::string msg = checkRule(r, mv, def[r.field], other, otherDef);
            if (!msg.empty())
                fails.push_back(p.category + " group " + g.name + ": " + r.kind + " " + r.field + " " + msg);
        }
    return fails;
}

// Each sound comes as its patch with its tempo in BPM; the keys are kept as the indices that
// profiles refer to.
Values valuesOf(const std::map<int, std::pair<kyv::Patch, float>>& sounds)
{
    Values v;
    for (const auto& [index, sound] : sounds)
    {
        for (const FieldDef& f : patchFields())
            v[f.name][index] = f.get(sound.first);
        // The same delay in seconds falls on different divisions at different tempos, so profiles
        // describe the division. At 140 BPM, 0.375 s is 0.875 beats, halfway between the 0.75 of
        // 1/8D and the 1 of 1/4.
        v["dlytime"][index] = static_cast<float>(orx::nearestDelayDivision(sound.first.dlysec, sound.second));
    }
    return v;
}

// ---- the tests ------------------------------------------------------------------------------------

class ProfileTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ProfileTest, BankReproducesTheCategoryProfile)
{
    const std::string path = std::string(ORNIVA_SOURCE_DIR) + "/factory/profiles/" + GetParam() + ".profile";
    std::ifstream file(path);
    ASSERT_TRUE(file.is_open()) << path;
    const Profile profile = readProfile(file);
    // Stops here if the file describes another category, since every later message would then be
    // misleading.
    ASSERT_EQ(profile.category, GetParam());

    const auto& bank = orx::factoryBank();
    // Has to come before the loop, which indexes the bank over this whole run.
    ASSERT_LE(static_cast<size_t>(profile.first + profile.count), bank.size());
    std::map<int, std::pair<kyv::Patch, float>> sounds;
    for (int i = profile.first; i < profile.first + profile.count; ++i)
    {
        EXPECT_EQ(std::string(bank[static_cast<size_t>(i)].category), profile.category) << "index " << i;
        sounds[i] = { bank[static_cast<size_t>(i)].make(), bank[static_cast<size_t>(i)].bpm };
    }
    // The category is exactly this run of the bank.
    if (profile.first > 0)
        EXPECT_NE(std::string(bank[static_cast<size_t>(profile.first - 1)].category), profile.category);
    // Catches a sound added at the end of the category while the profile's count stayed the same.
    // The check is skipped when the run ends with the bank.
    if (static_cast<size_t>(profile.first + profile.count) < bank.size())
        EXPECT_NE(std::string(bank[static_cast<size_t>(profile.first + profile.count)].category), profile.category);

    // One failure per message, so a single run lists every mismatch of the category.
    for (const std::string& fail : checkProfile(profile, valuesOf(sounds)))
        ADD_FAILURE() << fail;
}

// The last argument names each test after its category instead of a number.
INSTANTIATE_TEST_SUITE_P(FirstHalfOfTheBank, ProfileTest, ::testing::Values("BASS", "LEAD", "PAD", "STRINGS", "BRASS"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The check itself must not pass a profile that misstates its sounds. Four sounds, one field:
// cutoff 500, 500, 900 and the default 1200; the delay of the last at 0.375 s and 140 BPM ties
// between "1/8D" and "1/4" and must load as "1/8D".
TEST(ProfileCheck, CatchesAProfileThatMisstatesItsSounds)
{
    std::map<int, std::pair<kyv::Patch, float>> sounds;
    const std::array<float, 4> cutoffs { 500.f, 500.f, 900.f, 1200.f };
    for (int i = 0; i < 4; ++i)
    {
        // Only the cutoff is changed. The fourth value equals the default, so 3 sounds set the
        // field while 1200 still ends the range.
        kyv::Patch p;
        p.cutoff = cutoffs[static_cast<size_t>(i)];
        sounds[i] = { p, 140.f };
    }
    const Values values = valuesOf(sounds);

    struct Case
    {
        const char* what;
        const char* rules;
        bool holds;
    };
    // The first row is right in every part: sounds 0 and 1 hold 500, and three cutoffs lie below
    // 1000. The other rows each state something the sounds do not bear out, and the last has no
    // field line at all.
    const Case cases[] = {
        { "the true profile", "field cutoff 3 500 1200 once 500*2\ngroup low 0 1\neq cutoff 500\ngroup all 0-3\neq dlytime 6\nbelow cutoff 1000 3", true },
        { "a wrong count", "field cutoff 2 500 1200 once 500*2", false },
        { "a wrong range", "field cutoff 3 400 1200 once 500*2", false },
        { "a wrong shared count", "field cutoff 3 500 1200 once 500*3", false },
        { "repeats called unique", "field cutoff 3 500 1200 once", false },
        { "a wrong family value", "field cutoff 3 500 1200 once 500*2\ngroup low 0 2\neq cutoff 500", false },
        { "a range end nobody holds", "field cutoff 3 500 1200 once 500*2\ngroup mid 1 2\nrange cutoff 500 1000", false },
        { "the tie given to 1/4", "field cutoff 3 500 1200 once 500*2\ngroup all 0-3\neq dlytime 8", false },
        { "a field set that the profile leaves out", "", false },
    };
    for (const Case& c : cases)
    {
        // The category line goes in front of every case so that the indices 0 to 3 match the
        // sounds made above.
        std::istringstream text(std::string("category T 0 4\n") + c.rules);
        EXPECT_EQ(checkProfile(readProfile(text), values).empty(), c.holds) << c.what;
    }
}

} // namespace
