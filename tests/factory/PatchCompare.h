#pragma once

#include "engine/Patch.h"

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

// Field-by-field comparison of two patches for the factory tests. Floats compare by their bits,
// so a stored -0 differs from 0 and every value must be the one the list gives.
namespace factory_test
{

// Every scalar field of kyv::Patch (the matrix slots are compared apart).
#define FACTORY_TEST_PATCH_FIELDS(X) \
    X(o1shape) X(o2shape) X(o1oct) X(o2oct) X(o2semi) X(o2fine) X(o1lvl) \
    X(o2lvl) X(sub) X(noise) X(suboct) X(sync) X(xmod) X(ring) X(supersaw) X(ssdet) X(ssmix) \
    X(o1mode) X(o2mode) X(fm1ratio) X(fm1index) X(fm1fb) X(fm2ratio) X(fm2index) X(fm2fb) \
    X(wt1table) X(wt2table) X(wt1pos) X(wt2pos) X(pwm) X(pwmrate) X(o2env) X(keysync) X(penv) \
    X(penvt) X(feedback) X(ftype) X(poles) X(cutoff) X(res) X(drive) X(keytrack) X(envamt) X(hpf) \
    X(veltof) X(fa) X(fd) X(fs) X(fr) X(floop) X(aa) X(ad) X(as) X(ar) X(veltoa) X(vibrate) \
    X(vibdepth) X(vibdelay) X(lfo1filt) X(lfo1rate) X(lfo1wave) X(lfo2rate) X(lfo2wave) X(bend) \
    X(glide) X(mono) X(legato) X(pglide) X(unison) X(unidet) X(drift) X(mdrive) X(chorus) X(dlymix) \
    X(dlysec) X(dlyfb) X(revmix) X(revsize) X(motrate) X(motdepth) X(warmth) X(air) X(unispread) \
    X(volume) X(wheeldst) X(wheelamt) X(lfo1sync) X(lfo2sync) X(wind) X(windtone) X(windmove) \
    X(windsync) X(rvsmix) X(rvsfb) X(rvstime)

inline uint64_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t bitsOf(int32_t v) { return static_cast<uint32_t>(v); }
inline uint64_t bitsOf(bool v) { return v ? 1u : 0u; }

// The names and values of every field in which the two patches differ; empty when they agree.
inline std::string patchDifferences(const kyv::Patch& actual, const kyv::Patch& expected)
{
    std::ostringstream out;
    out.precision(9);
#define FACTORY_TEST_COMPARE(field)                                                                \
    if (bitsOf(actual.field) != bitsOf(expected.field))                                            \
        out << #field << " is " << actual.field << ", expected " << expected.field << "; ";
    FACTORY_TEST_PATCH_FIELDS(FACTORY_TEST_COMPARE)
#undef FACTORY_TEST_COMPARE
    for (size_t k = 0; k < actual.mods.size(); ++k)
    {
        const kyv::ModSlot& a = actual.mods[k];
        const kyv::ModSlot& e = expected.mods[k];
        if (a.src != e.src || a.dst != e.dst || bitsOf(a.amt) != bitsOf(e.amt))
            out << "mods[" << k << "] is {" << a.src << ", " << a.dst << ", " << a.amt << "}, expected {" << e.src
                << ", " << e.dst << ", " << e.amt << "}; ";
    }
    return out.str();
}

} // namespace factory_test
