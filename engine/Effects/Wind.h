#pragma once

#include <cstdint>

namespace kyv
{

// A layer of band-passed stereo noise, gated by the keys and swept by an LFO that is free
// running or follows the beat position. Controls are refreshed every 16 running samples.
class Wind
{
public:
    explicit Wind(float sampleRate) noexcept : sampleRate(sampleRate) {}

    struct Settings
    {
        float amount;   // 0 switches the layer off
        float toneHz;   // centre of the band
        float move;     // 0..1: sweep, swell and pan movement
        int32_t sync;   // sync-length index; 0 runs free
    };

    // keyHeld: 1 while a voice is held; beat: the beat position of this sample.
    void process(float& l, float& r, const Settings& s, int keyHeld, double beat) noexcept;

    // True when the layer stays out for the coming samples: switched off, or its key gate closed
    // with no key to open it. It then adds nothing; only the gate moves.
    bool silent(const Settings& s, int keyHeld) const noexcept
    {
        return !(s.amount > 0.f) || (keyHeld == 0 && !(gate >= gateOpen));
    }

    // `count` samples through a silent layer.
    void skipSilent(int32_t count, int keyHeld) noexcept;

    bool holdsNonFinite() const noexcept;
    void clear() noexcept;

    uint32_t noiseL = 0x01234567u;
    uint32_t noiseR = 0x07654321u;
    float lowL = 0.f, bandL = 0.f, lowR = 0.f, bandR = 0.f;
    float gate = 0.f;
    float coef = 0.f;
    float phase = 0.f;
    uint32_t counter = 0; // running samples; wraps
    float level = 0.f;
    float pan = 0.5f;

private:
    static constexpr float gateOpen = 1e-4f; // the layer sounds while the key gate is at least this

    void moveGate(int keyHeld) noexcept;
    void refresh(const Settings& s, double beat) noexcept;

    float sampleRate;
};

} // namespace kyv
