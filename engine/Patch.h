#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace kyv
{

// One modulation-matrix slot. A slot whose source, destination or amount is 0 does nothing.
struct ModSlot
{
    int32_t src = 0;   // index into the source list ("OFF", "LFO 1", ...)
    int32_t dst = 0;   // index into the destination list ("OFF", "PITCH", ...)
    float amt = 0.f;   // -1 .. 1
};

// The complete sound setting of one engine: a plain value, copied whole. Field names are
// the parameter ids that read and write them; every default equals its parameter's default.
// The record checks nothing: producers keep values in range, the engine tolerates the rest.
struct Patch
{
    float o1shape = 1.f;      // 0 triangle, 1 saw, 2 square, 3 narrowest pulse, morphing between
    float o2shape = 1.f;
    float o1oct = 0.f;        // whole octaves -2 .. 2
    float o2oct = 0.f;
    float o2semi = 0.f;       // semitones; factory sounds may hold a fraction
    float o2fine = 0.08f;     // semitones, added to o2semi
    float o1lvl = 0.8f;
    float o2lvl = 0.8f;
    float sub = 0.f;
    float noise = 0.f;
    int32_t suboct = -1;      // -1 or -2 octaves below oscillator 1
    bool sync = false;
    float xmod = 0.f;
    float ring = 0.f;
    bool supersaw = false;    // legacy: oscillator 1 plays SUPERSAW whatever o1mode holds
    float ssdet = 0.5f;
    float ssmix = 0.7f;
    int32_t o1mode = 0;       // 0 ANALOG, 1 SUPERSAW, 2 FM, 3 WAVETABLE
    int32_t o2mode = 0;       // 0 ANALOG, 2 FM, 3 WAVETABLE (1 is never stored)
    float fm1ratio = 2.f;
    float fm1index = 2.f;
    float fm1fb = 0.f;
    float fm2ratio = 1.f;
    float fm2index = 1.f;
    float fm2fb = 0.f;
    int32_t wt1table = 0;     // index into the wave bank, 0 .. 7
    int32_t wt2table = 0;
    float wt1pos = 0.f;
    float wt2pos = 0.f;
    float pwm = 0.f;
    float pwmrate = 0.6f;     // Hz
    float o2env = 0.f;        // semitones at full filter-envelope level
    bool keysync = false;
    float penv = 0.f;         // semitones at note start
    float penvt = 0.05f;      // seconds (time constant)
    float feedback = 0.f;
    int32_t ftype = 0;        // 0 LADDER, 1 JUPITER, 2 JUNO, 3 SVF LP, 4 SVF HP, 5 SVF BP
    int32_t poles = 4;        // ladder output tap, 1 .. 4 stages
    float cutoff = 1200.f;    // Hz
    float res = 0.2f;
    float drive = 0.3f;
    float keytrack = 0.5f;
    float envamt = 2.5f;      // octaves at full envelope
    float hpf = 0.f;          // Hz
    float veltof = 0.4f;
    float fa = 0.005f;        // filter envelope, seconds and level
    float fd = 0.35f;
    float fs = 0.3f;
    float fr = 0.3f;
    bool floop = false;
    float aa = 0.003f;        // amplitude envelope, seconds and level
    float ad = 0.4f;
    float as = 0.8f;
    float ar = 0.25f;
    float veltoa = 0.5f;
    float vibrate = 5.2f;     // Hz
    float vibdepth = 0.f;
    float vibdelay = 0.4f;    // seconds
    float lfo1filt = 0.f;     // octaves
    float lfo1rate = 0.5f;    // Hz
    int32_t lfo1wave = 1;     // 0 SINE, 1 TRI, 2 SAW, 3 SQUARE, 4 S&H
    float lfo2rate = 3.f;
    int32_t lfo2wave = 0;
    std::array<ModSlot, 8> mods {};
    float bend = 2.f;         // semitones, whole numbers 1 .. 12
    float glide = 0.f;
    bool mono = false;
    bool legato = true;
    bool pglide = false;
    int32_t unison = 1;       // voices per note, 1 .. 4
    float unidet = 0.1f;      // semitones
    float drift = 0.04f;
    float mdrive = 0.f;
    int32_t chorus = 0;       // bit 0 chorus I, bit 1 chorus II
    float dlymix = 0.f;
    float dlysec = 0.375f;    // seconds; assembled from the delay division and the tempo
    float dlyfb = 0.35f;
    float revmix = 0.f;
    float revsize = 0.8f;
    float motrate = 0.25f;    // Hz
    float motdepth = 0.f;
    float warmth = 0.f;       // dB
    float air = 0.f;          // dB
    float unispread = 0.8f;
    float volume = 0.5f;
    int32_t wheeldst = 0;     // 0 VIBRATO, 1 FILTER, 2 WOBBLE, 3 WAVE, 4 GROWL, 5 TREMOLO
    float wheelamt = 0.8f;
    int32_t lfo1sync = 0;     // index into the sync lengths, 0 FREE
    int32_t lfo2sync = 0;
    float wind = 0.f;
    float windtone = 2500.f;  // Hz
    float windmove = 0.6f;
    int32_t windsync = 12;    // "1 BAR"
    float rvsmix = 0.f;
    float rvsfb = 0.25f;
    int32_t rvstime = 11;     // "1/2"; 0 means one beat
};

static_assert(std::is_trivially_copyable_v<Patch>);

} // namespace kyv
