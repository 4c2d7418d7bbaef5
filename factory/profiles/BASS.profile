# Voicing profile: what the sounds of one category hold, taken together.
#
# category NAME FIRST COUNT
#     the category and its bank indices FIRST .. FIRST+COUNT-1.
# keep INDEX ...
#     sounds voiced by hand, which the voicing tool leaves as they are.
# field NAME SOUNDS MIN MAX REST [VALUE*COUNT ...]
#     NAME is a patch field (mods[k].src/dst/amt for matrix slot k+1, supersaw, dlysec).
#     SOUNDS sounds hold a value other than the default; MIN and MAX are the smallest and largest
#     value over the whole category, defaults included. Each VALUE*COUNT is held by exactly COUNT
#     sounds. REST tells what the other set values do: none (there are no others), once (each is
#     held by one sound) or more (some repeat, none more often than the least listed count).
#     Values are the stored 32-bit floats; codes as stored, switches true/false. A field without
#     a line keeps its default in every sound.
# group NAME INDEX ... | group NAME except INDEX ...
#     a set of sounds by bank index (A-B for a run), or all but those; the rules below it hold
#     for its members:
#   eq FIELD V            every member holds V
#   oneof FIELD V ...     every member holds one of the values
#   range FIELD LO HI     every member lies in LO..HI, and LO and HI are both held
#   setrange FIELD LO HI  the same over the members that set the field
#   inside FIELD LO HI    the members that set the field lie in LO..HI
#   set FIELD             every member sets the field
#   sets FIELD N          exactly N members set the field
#   count FIELD V N       exactly N members hold V
#   below FIELD X N       exactly N members hold less than X (above: more than X)
#   same FIELD OTHER      a member sets FIELD exactly when it sets OTHER
#   within FIELD OTHER    a member sets FIELD only when it sets OTHER
#     FIELD may also be dlytime: the delay division the loader picks from dlysec and the tempo
#     (the index into the division list, 0 "1/32" .. 11 "1/1").

category BASS 0 61

# Sounds voiced by hand: the tool keeps them as they are.
keep 0 1 3 4 29 43

field o1shape 24 0 2.334 once 1.5*2
field o2shape 27 0 2.384 once 0*8 2*2
field o1oct 9 -1 0 none -1*9
field o2oct 19 -1 1 none -1*15 1*4
field o2semi 3 0 12 none 5*1 7*1 12*1
field o2fine 22 0 0.216 once 0*8 0.06*2
field o1lvl 3 0.353 0.85 none 0.353*1 0.402*1 0.85*1
field o2lvl 34 0 0.85 once 0*5 0.6*2 0.85*2
field sub 47 0 0.701 once 0.5*3 0.53*2 0.527*2 0.331*2
field sync 2 false true none true*2
field supersaw 4 false true none true*4
field ssdet 4 0.276 0.5 none 0.276*1 0.303*1 0.334*1 0.431*1
field ssmix 4 0.504 0.7 none 0.504*1 0.506*1 0.522*1 0.658*1
field o1mode 18 0 3 none 3*13 2*5
field fm1ratio 4 1 2 none 1*4
field fm1index 5 0.61 2 once
field fm1fb 5 0 0.413 once
field wt1table 12 0 7 none 7*6 4*3 3*3
field wt1pos 13 0 0.485 once 0.467*2
field pwm 4 0 0.443 none 0.25*1 0.33*1 0.419*1 0.443*1
field pwmrate 4 0.331 0.6 none 0.331*1 0.346*1 0.35*1 0.587*1
field o2env 2 0 13.228 none 11.294*1 13.228*1
field keysync 8 false true none true*8
field penv 3 0 10.461 none 7*1 8.838*1 10.461*1
field penvt 3 0.025 0.05 none 0.025*1 0.035*1 0.047*1
field feedback 8 0 0.494 once 0.25*2
field ftype 6 0 3 none 3*4 2*2
field poles 7 2 4 none 2*7
field cutoff 61 170 6163.1 once 260*2
field res 61 0 0.839 once 0*7 0.15*2
field drive 61 0.219 0.9 more 0.8*5 0.5*3 0.9*2 0.65*2
field keytrack 58 0.25 0.5 more 0.3*7 0.25*2 0.33*2 0.37*2
field envamt 61 0.307 3.932 once 1.2*2 0.307*2
field veltof 13 0.3 1.273 once
field fa 54 0.001 0.12 once 0.001*34 0.002*13 0.017*2
field fd 54 0.119 0.746 once 0.212*3 0.5*2 0.395*2
field fs 61 0 1 more 0.5*14 0*6 1*4 0.2*2
field fr 7 0.05 0.3 once 0.05*5
field aa 47 0.001 0.011 more 0.004*12 0.005*12 0.002*9 0.001*6
field ad 20 0.3 1.947 once 0.3*6
field as 61 0.15 1 once 1*38 0.85*5
field ar 61 0.03 0.294 more 0.03*5 0.18*2 0.08*2 0.12*2
field veltoa 4 0.2 0.5 once 0.2*3
field lfo1filt 2 0 0.58 none 0.35*1 0.58*1
field lfo1rate 15 0.2 3 once 3*5 1*4 1.5*2
field lfo1wave 9 0 3 none 0*6 3*3
field mods[0].src 18 0 3 none 1*13 3*5
field mods[0].dst 18 0 8 none 8*13 7*5
field mods[0].amt 18 0 0.515 once
field mods[1].src 18 0 5 none 1*13 5*5
field mods[1].dst 18 0 9 none 9*13 7*5
field mods[1].amt 18 0 0.344 once 0.2*2
field glide 60 0 0.098 more 0.07*3 0.03*3 0.015*3 0.068*3
field mono 61 true true none true*61
field legato 22 false true none false*22
field unison 2 1 3 none 2*1 3*1
field unidet 2 0.1 0.14 none 0.106*1 0.14*1
field drift 52 0.02 0.06 more 0.055*4 0.05*3 0.034*3 0.039*3
field mdrive 57 0 0.573 more 0.394*3 0.55*2 0.3*2 0.35*2
field dlymix 5 0 0.182 once
field dlysec 5 0.3515625 0.45000002 once 0.45000002*4
field dlyfb 5 0.3 0.35 none 0.3*5
field warmth 29 -0.95 2.995 once 2*4
field air 19 0 4.26 once 2.5*2
field unispread 2 0.25 0.8 none 0.25*1 0.282*1
field volume 61 0.2746 1 once 1*3
field wheeldst 50 0 4 none 2*21 1*15 4*8 3*6
field wheelamt 49 0.704 1 once 0.965*2 0.713*2 0.99*2

group all 0-60
below cutoff 1000 34
setrange glide 0.003 0.098
setrange sub 0.103 0.701
setrange mdrive 0.101 0.573

# The eleven leading sounds keep the default wheel; the rest give it a target.
group leading 0-10
eq wheeldst 0
eq wheelamt 0.8
group targeted 11-60
oneof wheeldst 1 2 3 4

group wavetable 4 11 12 16 17 18 25 27 31 32 38 41 57
eq o1mode 3
count wt1table 7 6
count wt1table 4 3
count wt1table 3 3
count wt1table 0 1
range wt1pos 0.13 0.485
count o1oct -1 6
eq mods[0].src 1
eq mods[0].dst 8
range mods[0].amt 0.209 0.493
eq mods[1].src 1
eq mods[1].dst 9
range mods[1].amt 0.167 0.344
range lfo1rate 0.85714287 3
count lfo1wave 1 6
count lfo1wave 0 4
count lfo1wave 3 3
range sub 0.415 0.582
eq fs 0.5
eq as 1
eq o2shape 1
count o2lvl 0.8 12
count wheeldst 2 12

group fm 3 24 35 36 60
eq o1mode 2
count fm1ratio 1 4
range fm1index 0.61 0.956
range fm1fb 0.117 0.413
eq keysync true
eq mods[0].src 3
eq mods[0].dst 7
range mods[0].amt 0.373 0.515
eq mods[1].src 5
eq mods[1].dst 7
range mods[1].amt 0.112 0.27
range cutoff 2492.836 6163.1
range res 0.07 0.174
range fs 0 0.293
count wheeldst 3 4
group not-fm except 3 24 35 36 60
eq fm1ratio 2
eq fm1index 2
eq fm1fb 0
# Only an analog oscillator has a wave shape to set.
group osc1-not-analog 4 11 12 16 17 18 25 27 31 32 38 41 57 3 24 35 36 60 29 39 42 53
eq o1shape 1
group obsidian-pressure 24
eq fm1ratio 2

group supersaw 29 39 42 53
eq supersaw true
eq o1mode 0
range ssdet 0.276 0.431
range ssmix 0.504 0.658
eq o2shape 0
eq o2fine 0
range o2lvl 0.626 0.755
eq sub 0
eq as 1
eq wheeldst 1
group supersaw-up 29 53
eq o2oct 1
eq ftype 0
group supersaw-down 39 42
eq o2oct -1
eq ftype 3

# LFO 1 runs only in the wavetable family and the two unison sounds.
group no-lfo except 4 11 12 16 17 18 25 27 31 32 38 41 57 10 49
eq lfo1rate 0.5
eq lfo1wave 1

group acid 1 22 28 33 50
range res 0.715 0.839
eq fs 0
range envamt 3.215 3.923
range veltof 0.916 1.273
eq sub 0
range dlymix 0.119 0.182
eq dlyfb 0.3
eq dlytime 6
group acid-at-100 22 28 33 50
eq dlysec 0.45000002

group two-pole 0 2 15 19 23 45 54
eq poles 2
eq res 0
group pitch-drop 0 15 45
range penv 7 10.461
range penvt 0.025 0.047
eq keysync true
eq veltoa 0.2
range ad 1.6 1.947
range as 0.15 0.339
group held-sub 2 19 23 54
eq fs 1
eq o2shape 0
eq o2oct -1

group hard-sync 43 59
eq sync true
eq o2lvl 0.85
group crushed-stack 59
eq o2semi 5
eq o2env 13.228
eq o1lvl 0.402

group unison 10 49
oneof lfo1filt 0.35 0.58
eq lfo1wave 0
group velvet-reese 10
eq unison 3
eq unidet 0.14
eq unispread 0.25
group deep-torque 49
eq unison 2
eq unidet 0.106
eq unispread 0.282

group pwm 6 13 46 48
range o1shape 2.18 2.25
range pwm 0.25 0.443
range pwmrate 0.331 0.587
eq mdrive 0

group feedback 5 7 9 21 30 34 47 56
range feedback 0.2 0.494

# Delay divisions on load: the tie at 140 BPM goes to "1/8D"; the plain delay time at 100 BPM
# and near it lands on "1/4T".
group at-140 0 4
eq dlytime 6
group slow-leading 2 9 10
eq dlytime 5
group quarter-triplet except 0 1 2 4 9 10 22 28 33 50
eq dlytime 7
