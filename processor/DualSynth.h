#pragma once

#include "engine/NoteLimits.h"
#include "engine/Synth.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orx
{

// Two complete engines, one of them active, so that a new sound never cuts or re-voices the
// notes still sounding with the previous one. The active engine takes every note-on and the
// current patch; each note-off goes to the engine that took its note-on; the other engine is
// rendered only while one of its voices sounds, so its notes ring out with the old sound.
// Audio thread only (prepare runs while the audio callback is stopped).
class DualSynth
{
public:
    // Which engine took a note-on not yet matched by a note-off.
    struct Own
    {
        int32_t key = 0;
        int32_t engine = 0;
    };

    // Makes both engines anew for the sample rate (engine 0 first), forgets the routing, makes
    // engine 0 active and reserves the scratch buffers for the largest expected span.
    void prepare(float sampleRate, int maxBlockSize);

    // A note-on while noteLimits::engineNotes notes are unmatched (more than the performer ever
    // starts) is ignored, so the routing list never grows on the audio thread.
    void noteOn(int key, float vel);
    void noteOff(int key);

    // A new sound arrives: the idle engine, released first when it still sounds, becomes the
    // active one. The routing stays, so the old engine's notes still get their note-offs.
    void switchEngine();

    // Renders n samples of the active engine into left and right (overwriting them) and adds
    // the other engine while one of its voices sounds.
    void render(float* left, float* right, int n);

    // Releases both engines at once and forgets the routing (all notes off).
    void releaseAll();

    // True while at least one voice of engine e (0 or 1) sounds.
    bool sounds(int e) const;

    std::array<std::unique_ptr<kyv::Synth>, 2> engines;  // destroyed engine 1 first
    int active = 0;
    std::vector<Own> owns;   // in note-on order
    std::vector<float> scratchL;
    std::vector<float> scratchR;
};

} // namespace orx
