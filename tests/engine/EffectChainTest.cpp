/*
 * Sends seeded noise through kyv::EffectChain one stereo sample at a time and checks what comes
 * back. Two patches frame the tests: one with which the chain must return its input unchanged, and
 * one that puts every effect to work. Several tests run two chains on the same noise and demand
 * equal samples, so a difference can only come from the one setting or input that was changed.
 * Others write NaN or infinities into the input or the chain's state, then look at the return
 * value, the output and the rings. The last test compares a chain that processes every sample with
 * one that may skip silent blocks.
 */
#include "engine/Effects/EffectChain.h"
#include "engine/Silence.h"
#include "engine/Xorshift32.h"

#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A patch with every stage at its neutral setting and unity volume.
kyv::Patch neutralPatch()
{
    // Relies on a default-constructed Patch leaving the other stages neutral. A new effect whose
    // default is audible would break the identity test and every single-effect case built on this
    // patch.
    kyv::Patch p;
    p.volume = 1.f;
    return p;
}

// Every effect on, at settings that make each stage audible.
kyv::Patch everythingOn()
{
    kyv::Patch p;
    p.mdrive = 0.4f;
    p.warmth = 3.f;
    p.air = -2.f;
    p.chorus = 3;
    p.motdepth = 0.5f;
    p.motrate = 0.7f;
    p.wind = 0.5f;
    p.windsync = 0;
    p.dlymix = 0.4f;
    // At 48 kHz 0.1 s is 4800 samples, the distance behind the write position at which the
    // delay-line poison case plants its infinity. Change the two together.
    p.dlysec = 0.1f;
    p.dlyfb = 0.6f;
    p.rvsmix = 0.5f;
    p.rvsfb = 0.5f;
    p.rvstime = 6;
    p.revmix = 0.5f;
    p.revsize = 1.f;
    p.volume = 0.7f;
    return p;
}

// Two floats and nothing else, so the struct is exactly 64 bits without padding. The skipping test
// depends on this when it casts a pair to uint64_t.
struct Pair { float l, r; };

// Renders n samples of seeded noise (scaled) through the chain at 120 BPM with a key held.
std::vector<Pair> render(kyv::EffectChain& fx, const kyv::Patch& p, int n, uint32_t seed, float scale = 0.5f)
{
    // The seed is passed by value, so two calls with the same seed feed identical noise. Dividing
    // by 24000 moves on one beat per half second at 48 kHz, which agrees with the tempo argument
    // of 2 beats per second.
    std::vector<Pair> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        float l = kyv::xorshift32(seed) * scale;
        float r = kyv::xorshift32(seed) * scale;
        fx.process(l, r, p, i / 24000.0, 2.0, 1);
        out[static_cast<std::size_t>(i)] = { l, r };
    }
    return out;
}

bool allFinite(const kyv::RingStorage& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Looks at ring storage only. Single values such as delay.lpA, reverb.damp or wind.level are not
// read here; the tests catch a bad one through the output it spoils.
bool chainBuffersFinite(const kyv::EffectChain& fx)
{
    bool ok = allFinite(fx.chorus.left.buf) && allFinite(fx.chorus.right.buf) && allFinite(fx.motion.a.buf)
        && allFinite(fx.motion.b.buf) && allFinite(fx.delay.a.buf) && allFinite(fx.delay.b.buf)
        && allFinite(fx.reverse.bufL) && allFinite(fx.reverse.bufR) && allFinite(fx.reverb.pre.buf);
    for (const auto& line : fx.reverb.lines)
        ok = ok && allFinite(line.buf);
    return ok;
}

TEST(EffectChain, AllocatesEveryBufferForTheSampleRate)
{
    // Power-of-two rings (the reverse echo's exact length is tested with it).
    struct Case { float sr; std::size_t chorus, delay, reverbShort, reverbLong, pre, motion; };
    // Rounding up to a power of two is why 44.1 and 48 kHz share a row. For the delay, whose time
    // is limited to 2 s, 48 kHz needs 96000 samples, which fit in 131072 but not in 65536; 96 kHz
    // needs 192000 and so gets 262144.
    const Case cases[] = {
        { 44100.f, 4096, 131072, 4096, 8192, 8192, 512 },
        { 48000.f, 4096, 131072, 4096, 8192, 8192, 512 },
        { 96000.f, 8192, 262144, 8192, 16384, 16384, 1024 },
    };
    for (const auto& c : cases)
    {
        const auto fx = std::make_unique<kyv::EffectChain>(c.sr);
        EXPECT_EQ(fx->chorus.left.buf.size(), c.chorus) << c.sr;
        EXPECT_EQ(fx->chorus.right.buf.size(), c.chorus) << c.sr;
        EXPECT_EQ(fx->delay.a.buf.size(), c.delay) << c.sr;
        EXPECT_EQ(fx->delay.b.buf.size(), c.delay) << c.sr;
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(fx->reverb.lines[i].buf.size(), i < 4 ? c.reverbShort : c.reverbLong) << c.sr << " line " << i;
        EXPECT_EQ(fx->reverb.pre.buf.size(), c.pre) << c.sr;
        EXPECT_EQ(fx->motion.a.buf.size(), c.motion) << c.sr;
        EXPECT_EQ(fx->motion.b.buf.size(), c.motion) << c.sr;
    }
}

TEST(EffectChain, NeutralSettingsPassTheSignalBitForBit)
{
    // Each case switches one stage to its neutral setting on top of the neutral patch; the
    // rest of the chain is an identity too, so the pair must come out untouched.
    struct Case { const char* name; std::function<void(kyv::Patch&)> set; };
    // Some cases also set a companion value, such as feedback 0.9 beside a delay mix of 0, to show
    // that the zero mix or depth alone takes the stage out of the path.
    const Case cases[] = {
        { "all neutral", [](kyv::Patch&) {} },
        { "drive 0", [](kyv::Patch& p) { p.mdrive = 0.f; } },
        { "drive negative", [](kyv::Patch& p) { p.mdrive = -0.5f; } },
        { "warmth and air 0 dB", [](kyv::Patch& p) { p.warmth = 0.f; p.air = 0.f; } },
        { "chorus off", [](kyv::Patch& p) { p.chorus = 0; } },
        { "motion depth 0", [](kyv::Patch& p) { p.motdepth = 0.f; p.motrate = 3.f; } },
        { "wind 0", [](kyv::Patch& p) { p.wind = 0.f; p.windmove = 1.f; } },
        { "delay mix 0", [](kyv::Patch& p) { p.dlymix = 0.f; p.dlyfb = 0.9f; } },
        { "reverse mix 0", [](kyv::Patch& p) { p.rvsmix = 0.f; p.rvsfb = 0.8f; } },
        { "reverb mix 0", [](kyv::Patch& p) { p.revmix = 0.f; p.revsize = 1.f; } },
        { "reverb mix negative", [](kyv::Patch& p) { p.revmix = -1.f; } },
    };
    for (const auto& c : cases)
    {
        // A fresh chain for each case, so that no tail or filter state from the case before can
        // leak into the comparison.
        auto fx = std::make_unique<kyv::EffectChain>(48000.f);
        kyv::Patch p = neutralPatch();
        c.set(p);
        uint32_t seed = 99;
        for (int i = 0; i < 20000; ++i)
        {
            const float inL = kyv::xorshift32(seed) * 0.7f; // below the soft clip's knee
            const float inR = kyv::xorshift32(seed) * 0.7f;
            // process overwrites its first two arguments with the output, so the inputs are kept
            // apart for the comparison.
            float l = inL, r = inR;
            fx->process(l, r, p, i / 24000.0, 2.0, 1);
            ASSERT_EQ(l, inL) << c.name << " sample " << i;
            ASSERT_EQ(r, inR) << c.name << " sample " << i;
        }
    }
}

TEST(EffectChain, ProcessingAllocatesNothing)
{
    auto fx = std::make_unique<kyv::EffectChain>(48000.f);
    const kyv::Patch p = everythingOn();
    uint32_t seed = 5;
    // Counting starts here, after the chain has been built, because the constructor allocates the
    // rings.
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 48000; ++i)
    {
        float l = kyv::xorshift32(seed), r = kyv::xorshift32(seed);
        // The key is held for the first half and released for the second, so both states are
        // covered.
        fx->process(l, r, p, i / 24000.0, 2.0, i < 24000 ? 1 : 0);
        // Reports a finished render call after each 16 samples, with counts 1 to 3000. These
        // include 512, 1024, 1536, 2048 and 2560, so the phasor renormalisation runs under the
        // counter too.
        if (i % 16 == 15)
            fx->afterRender(static_cast<uint32_t>(i / 16 + 1));
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST(EffectChain, OutOfRangeSettingsActAsTheirLimits)
{
    struct Case { const char* name; std::function<void(kyv::Patch&)> outside, limit; };
    // A reverse grain of 0 or less does not go to the nearest end of the range: both 0 and -4 act
    // as 9, whereas 20 is held at 14.
    const Case cases[] = {
        { "delay feedback", [](kyv::Patch& p) { p.dlyfb = 0.95f; }, [](kyv::Patch& p) { p.dlyfb = 0.92f; } },
        { "delay time long", [](kyv::Patch& p) { p.dlysec = 3.f; }, [](kyv::Patch& p) { p.dlysec = 2.f; } },
        { "delay time short", [](kyv::Patch& p) { p.dlysec = 0.f; }, [](kyv::Patch& p) { p.dlysec = 0.01f; } },
        { "reverse feedback", [](kyv::Patch& p) { p.rvsfb = 2.f; }, [](kyv::Patch& p) { p.rvsfb = 0.85f; } },
        { "reverse grain above", [](kyv::Patch& p) { p.rvstime = 20; }, [](kyv::Patch& p) { p.rvstime = 14; } },
        { "reverse grain 0 is a beat", [](kyv::Patch& p) { p.rvstime = 0; }, [](kyv::Patch& p) { p.rvstime = 9; } },
        { "reverse grain negative", [](kyv::Patch& p) { p.rvstime = -4; }, [](kyv::Patch& p) { p.rvstime = 9; } },
        { "reverb size above", [](kyv::Patch& p) { p.revsize = 2.f; }, [](kyv::Patch& p) { p.revsize = 1.f; } },
        { "reverb size below", [](kyv::Patch& p) { p.revsize = -1.f; }, [](kyv::Patch& p) { p.revsize = 0.f; } },
        { "wind sync above", [](kyv::Patch& p) { p.windsync = 40; }, [](kyv::Patch& p) { p.windsync = 14; } },
    };
    for (const auto& c : cases)
    {
        // Both patches start out equal and each gets one setter, so the named setting is all that
        // differs between the two renders.
        kyv::Patch a = everythingOn(), b = everythingOn();
        c.outside(a);
        c.limit(b);
        auto fxA = std::make_unique<kyv::EffectChain>(48000.f);
        auto fxB = std::make_unique<kyv::EffectChain>(48000.f);
        const auto outA = render(*fxA, a, 30000, 7);
        const auto outB = render(*fxB, b, 30000, 7);
        for (std::size_t i = 0; i < outA.size(); ++i)
        {
            // Exact equality is fair here: once the setting is limited, both chains do the same
            // arithmetic on the same noise.
            ASSERT_EQ(outA[i].l, outB[i].l) << c.name << " sample " << i;
            ASSERT_EQ(outA[i].r, outB[i].r) << c.name << " sample " << i;
        }
    }
}

TEST(EffectChain, NonFiniteBeatOrTempoKeepsTheLastFiniteValue)
{
    // The wind follows the beat and the reverse echo the tempo: a bad value at one sample must
    // give exactly what the last good value gives.
    enum class Input { beat, tempo };
    struct Case { const char* name; Input input; double badValue; };
    // 1e300 is finite as a double but far above the largest float, about 3.4e38, so a finiteness
    // check on the double alone would let it through.
    const Case cases[] = {
        { "beat NaN", Input::beat, std::nan("") },
        { "beat +inf", Input::beat, HUGE_VAL },
        { "beat -inf", Input::beat, -HUGE_VAL },
        { "tempo NaN", Input::tempo, std::nan("") },
        { "tempo inf", Input::tempo, HUGE_VAL },
        { "tempo beyond float", Input::tempo, 1e300 },
    };
    kyv::Patch p = everythingOn();
    p.windsync = 3;
    p.windmove = 1.f;
    p.wind = 1.f;
    p.rvstime = 12;
    constexpr int badFrom = 3000, badTo = 6000;
    // The beat of sample 2999, the last one before the bad stretch. The reference chain is held at
    // this value throughout samples 3000 to 5999; in the tempo cases it simply stays at 2.
    constexpr double lastGoodBeat = (badFrom - 1) / 24000.0;
    for (const auto& c : cases)
    {
        const bool badBeat = c.input == Input::beat;
        const bool badTempo = c.input == Input::tempo;
        auto reference = std::make_unique<kyv::EffectChain>(48000.f);
        auto tested = std::make_unique<kyv::EffectChain>(48000.f);
        uint32_t seed = 11;
        // Runs on for 24000 samples after good values return, so a bad value that had been stored
        // and only surfaced later would still show as a difference.
        for (int i = 0; i < 30000; ++i)
        {
            const float inL = kyv::xorshift32(seed) * 0.3f, inR = kyv::xorshift32(seed) * 0.3f;
            const bool inBadStretch = i >= badFrom && i < badTo;
            const double beat = i / 24000.0;
            float gl = inL, gr = inR, bl = inL, br = inR;
            reference->process(gl, gr, p, inBadStretch && badBeat ? lastGoodBeat : beat, 2.0, 1);
            tested->process(bl, br, p, inBadStretch && badBeat ? c.badValue : beat,
                            inBadStretch && badTempo ? c.badValue : 2.0, 1);
            ASSERT_EQ(bl, gl) << c.name << " sample " << i;
            ASSERT_EQ(br, gr) << c.name << " sample " << i;
        }
    }
}

TEST(EffectChain, RenormalisesTheReverbPhasorsEvery512RenderCalls)
{
    struct Case { uint32_t renderCount; bool renormalised; };
    // A count of 0 is a multiple of 512 as well and therefore renormalises.
    const Case cases[] = { { 1, false }, { 511, false }, { 512, true }, { 1024, true }, { 1536, true }, { 513, false }, { 0, true } };
    for (const auto& c : cases)
    {
        auto fx = std::make_unique<kyv::EffectChain>(48000.f);
        for (std::size_t i = 0; i < 8; ++i)
        {
            // 0.6 and 0.8 lie on the unit circle, since 0.36 + 0.64 = 1, so the factor gives every
            // phasor a radius of exactly 1.5 in principle. No sample is processed before
            // afterRender, so nothing else can change the radius.
            fx->reverb.lfoC[i] = 0.6f * 1.5f;
            fx->reverb.lfoS[i] = 0.8f * 1.5f;
        }
        fx->afterRender(c.renderCount);
        for (std::size_t i = 0; i < 8; ++i)
        {
            const float radius = std::hypot(fx->reverb.lfoC[i], fx->reverb.lfoS[i]);
            EXPECT_NEAR(radius, c.renormalised ? 1.f : 1.5f, 1e-6f) << c.renderCount;
        }
    }
}

TEST(EffectChain, NonFiniteInputIsSilencedAndLeavesNoBadMemory)
{
    struct Case { const char* name; float l, r; };
    const Case cases[] = {
        { "NaN left", nan, 0.2f }, { "inf right", 0.2f, inf }, { "-inf both", -inf, -inf },
        { "opposite infinities", inf, -inf }, { "NaN both", nan, nan },
    };
    for (const auto& c : cases)
    {
        auto fx = std::make_unique<kyv::EffectChain>(48000.f);
        kyv::Patch p = everythingOn();
        p.mdrive = 0.f; // the drive's clamp would turn an infinity into full scale
        // Fills the rings with live tails first, so the bad sample meets a chain in full use and
        // not an empty one.
        render(*fx, p, 20000, 3);

        float l = c.l, r = c.r;
        // process returns true when it had to silence the sample. Both channels then become 0,
        // even if only one input was bad, as with NaN on the left and 0.2 on the right.
        EXPECT_TRUE(fx->process(l, r, p, 1.0, 2.0, 1)) << c.name;
        EXPECT_EQ(l, 0.f) << c.name;
        EXPECT_EQ(r, 0.f) << c.name;
        // Checked straight after the bad sample, before later writes could cover up a NaN left in
        // a ring.
        EXPECT_TRUE(chainBuffersFinite(*fx)) << c.name;

        // The tails carry on: every later sample is finite and not silenced.
        uint32_t seed = 17;
        float peak = 0.f;
        // 300000 samples are more than twice the 131072 slots of the delay ring, so anything left
        // in it has had time to be read.
        for (int i = 0; i < 300000; ++i)
        {
            float sl = kyv::xorshift32(seed) * 0.2f, sr = kyv::xorshift32(seed) * 0.2f;
            ASSERT_FALSE(fx->process(sl, sr, p, 1.0 + i / 24000.0, 2.0, 1)) << c.name << " sample " << i;
            peak = std::max(peak, std::fabs(sl));
        }
        // A chain that fell silent for good would pass the finiteness checks, so the output must
        // also be audible.
        EXPECT_GT(peak, 0.05f) << c.name;
    }
}

TEST(EffectChain, ABadMemoryIsClearedWhenItReachesTheOutput)
{
    // Values that went bad inside a stage (as a blown-up feedback path would leave them) silence
    // the sample where they surface and are cleared, so the engine plays on.
    struct Case { const char* name; std::function<void(kyv::EffectChain&)> poison; };
    // Each entry damages one piece of state directly, bypassing the input, so the only way to
    // notice it is through the output.
    const Case cases[] = {
        { "delay filter", [](kyv::EffectChain& fx) { fx.delay.lpA = nan; } },
        { "delay line", [](kyv::EffectChain& fx) { fx.delay.a.at(fx.delay.a.pos - 4800) = inf; } },
        { "reverb line", [](kyv::EffectChain& fx) { fx.reverb.lines[3].at(fx.reverb.lines[3].pos - 2000) = nan; } },
        { "reverb damping", [](kyv::EffectChain& fx) { fx.reverb.damp[5] = -inf; } },
        { "chorus filter", [](kyv::EffectChain& fx) { fx.chorus.lpR = nan; } },
        { "motion depth", [](kyv::EffectChain& fx) { fx.motion.depth = nan; } },
        { "shelf state", [](kyv::EffectChain& fx) { fx.shelves.airR.z2 = inf; } },
        { "wind level", [](kyv::EffectChain& fx) { fx.wind.level = nan; } },
        { "reverse ring", [](kyv::EffectChain& fx) {
              // Spoils the 29999 slots behind the write position. Adding the length before the
              // modulo keeps the index from going negative when pos - k drops below 0, which holds
              // as long as the ring has at least that many slots.
              for (int k = 1; k < 30000; ++k)
                  fx.reverse.bufL[static_cast<std::size_t>((fx.reverse.pos - k + fx.reverse.length) % fx.reverse.length)] = nan;
          } },
    };
    for (const auto& c : cases)
    {
        auto fx = std::make_unique<kyv::EffectChain>(48000.f);
        const kyv::Patch p = everythingOn();
        render(*fx, p, 20000, 3);
        c.poison(*fx);

        uint32_t seed = 23;
        int silenced = 0, lastSilenced = -1;
        for (int i = 0; i < 200000; ++i)
        {
            float l = kyv::xorshift32(seed) * 0.2f, r = kyv::xorshift32(seed) * 0.2f;
            if (fx->process(l, r, p, 1.0 + i / 24000.0, 2.0, 1))
            {
                ++silenced;
                lastSilenced = i;
            }
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << c.name;
        }
        // At least one silenced sample proves that the planted value really reached the output;
        // without this the case could pass without testing anything.
        EXPECT_GT(silenced, 0) << c.name;
        // The last silenced sample must fall in the first half of the run, which leaves 100000
        // samples of undisturbed playing as evidence of recovery.
        EXPECT_LT(lastSilenced, 100000) << c.name << ": still silencing after " << silenced << " samples";
        EXPECT_TRUE(chainBuffersFinite(*fx)) << c.name;
    }
}

} // namespace

namespace
{

// Drives a chain as the engine does, a block at a time, skipping the arithmetic of a block whose
// input is all +0 while the chain is silent. Counts the blocks it skipped.
struct SkippingDriver
{
    kyv::EffectChain fx;
    int skipped = 0;

    explicit SkippingDriver(float rate) : fx(rate) {}

    // Works in place on io[from] to io[from + length - 1]. keyHeld stands for the whole block, so
    // the caller must cut blocks where the key changes.
    void block(std::vector<Pair>& io, int from, int length, const kyv::Patch& p, float rate, int keyHeld)
    {
        const auto beat = [rate](int i) { return i / static_cast<double>(rate) * 2.0; };
        bool zeros = true;
        for (int i = from; i < from + length; ++i)
            zeros = zeros && kyv::isPositiveZero(io[i].l) && kyv::isPositiveZero(io[i].r);
        // Zero input is not enough to skip, because a tail may still be sounding; the chain itself
        // must also report silence for this patch and key state.
        if (zeros && fx.silent(p, keyHeld))
        {
            // Passes the beat of the block's last sample, the same one the final process call
            // would have received. The single value returned stands for every sample of the block.
            const float out = fx.skipSilent(length, p, beat(from + length - 1), 2.0, keyHeld);
            for (int i = from; i < from + length; ++i)
                io[i] = { out, out };
            ++skipped;
            return;
        }
        for (int i = from; i < from + length; ++i)
            fx.process(io[i].l, io[i].r, p, beat(i), 2.0, keyHeld);
    }
};

} // namespace

TEST(EffectChain, SkippingSilentBlocksChangesNoOutputBitAcrossGoingQuietAndWaking)
{
    // A low rate (above twice the air shelf's corner) keeps the rings short.
    constexpr float rate = 16000.f;
    constexpr int block = 16;
    constexpr int lead = 100 * block + 5; // the first burst starts 5 samples into a block
    // A multiple of the block length: 2000 / 16 = 125. Since blocks restart at the start of each
    // burst, its end falls on a block boundary too, and the key state needs no extra cut there.
    constexpr int burst = 2000;
    constexpr int quiet = 16 * static_cast<int>(rate); // longer than the settling tails below
    // Counted from lead, where the blocks restart: the burst and the quiet stretch make 258000
    // samples, exactly 16125 blocks, so these 7 samples decide where in a block the wake-up falls.
    constexpr int wakeOffset = 7; // the second burst starts 7 samples into a block
    testing_support::FlushDenormals ftz; // as in the audio callback: the tails reach exact zeros

    struct Case
    {
        const char* what;
        kyv::Patch patch;
        // Whether the tail dies out to exact zeros within the quiet stretch. Under flush-to-zero
        // the reverb's network, and at some settings a shelf or the delay's loop filter, keep
        // values near the smallest normal float for good: they are skipped only before their
        // first input.
        bool settles;
    };
    auto only = [](auto set) {
        kyv::Patch p = neutralPatch();
        set(p);
        return p;
    };
    const Case cases[] = {
        { "every effect", everythingOn(), false },
        { "shelves", only([](kyv::Patch& p) { p.warmth = -4.f; p.air = 5.f; }), false },
        { "chorus", only([](kyv::Patch& p) { p.chorus = 2; }), true },
        { "motion", only([](kyv::Patch& p) { p.motdepth = 0.8f; p.motrate = 3.f; }), true },
        { "wind", only([](kyv::Patch& p) { p.wind = 0.7f; p.windmove = 0.5f; }), true },
        { "delay", only([](kyv::Patch& p) { p.dlymix = 0.5f; p.dlysec = 0.3f; p.dlyfb = 0.5f; }), false },
        { "reverse echo", only([](kyv::Patch& p) { p.rvsmix = 0.6f; p.rvsfb = 0.f; }), true },
        { "reverb", only([](kyv::Patch& p) { p.revmix = 0.4f; p.revsize = 0.3f; }), false },
        { "multidrive and volume", only([](kyv::Patch& p) { p.mdrive = 0.8f; p.volume = 0.5f; }), true },
    };
    // Silence, noise, a long silence, noise again, and silence; a key is held during the noise.
    const int wake = lead + burst + quiet + wakeOffset;
    const int total = wake + burst + 100 * block;
    const auto sounding = [&](int i) { return (i >= lead && i < lead + burst) || (i >= wake && i < wake + burst); };
    // Filled with +0 on purpose, as a block with -0 in it would not count as zeros and would never
    // be skipped.
    std::vector<Pair> input(static_cast<std::size_t>(total), Pair { 0.f, 0.f });
    uint32_t seed = 99;
    for (int i = 0; i < total; ++i)
        if (sounding(i))
            input[i] = { kyv::xorshift32(seed) * 0.5f, kyv::xorshift32(seed) * 0.5f };

    for (const Case& c : cases)
    {
        // The reference processes every sample, silent or not, and gets the same beat, tempo and
        // key state per sample as the driver.
        kyv::EffectChain reference(rate);
        std::vector<Pair> expected = input;
        for (int i = 0; i < total; ++i)
            reference.process(expected[i].l, expected[i].r, c.patch, i / static_cast<double>(rate) * 2.0, 2.0,
                              sounding(i) ? 1 : 0);

        // Blocks of 16, except those that end where a burst starts, as when a note arrives inside
        // an audio block; the key state is constant inside each block.
        SkippingDriver driver(rate);
        std::vector<Pair> actual = input;
        int skippedBeforeWake = 0;
        for (int from = 0; from < total;)
        {
            // Example: at from = 1600 a full block would run past the burst at 1605, so it is cut
            // to 5 samples and the next block starts at 1605. The cuts also make from land exactly
            // on lead and wake, which the two checks below need.
            int length = std::min(block, total - from);
            for (const int start : { lead, wake })
                if (from < start && from + length > start)
                    length = start - from;
            driver.block(actual, from, length, c.patch, rate, sounding(from) ? 1 : 0);
            from += length;
            // 1605 samples of silence are 100 full blocks and one of 5 samples, so 101 skips are
            // expected.
            if (from == lead)
                EXPECT_EQ(driver.skipped, lead / block + 1) << c.what << ": a fresh chain is silent";
            if (from == wake)
                skippedBeforeWake = driver.skipped;
        }
        // The bound is 100 + 16000 / 4 = 4100 skips. With 101 made before the first burst, at
        // least a quarter of the 16000 quiet blocks must have been skipped.
        if (c.settles)
            EXPECT_GT(skippedBeforeWake, lead / block + quiet / block / 4) << c.what << ": the tail settled";

        // Comparing bit patterns covers both channels at once and tells +0 from -0, which == would
        // not. Stopping at the first mismatch gives one index per failing case.
        int firstDifference = -1;
        for (int i = 0; i < total && firstDifference < 0; ++i)
            if (std::bit_cast<uint64_t>(actual[i]) != std::bit_cast<uint64_t>(expected[i]))
                firstDifference = i;
        EXPECT_EQ(firstDifference, -1) << c.what;
    }
}
