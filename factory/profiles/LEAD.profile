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

category LEAD 61 54

# Sounds voiced by hand: the tool keeps them as they are.
keep 61 63 64 66 71 112

field o1shape 24 0.005 2.495 once
field o2shape 29 0 2.208 once 0*6
field o2oct 23 -1 1 none -1*13 1*10
field o2semi 26 0 24 none 12*8 5*4 7*3 19*3 24*3 14*2 7.02*2 3*1
field o2fine 32 0 0.109 once 0*11 0.04*2 0.06*2 0.053*2
field o1lvl 6 0.228 0.8 once
field o2lvl 54 0.202 0.9 once 0.9*6 0.538*2 0.517*2
field noise 6 0 0.079 once
field sync 6 false true none true*6
field ring 6 0 0.613 once
field supersaw 4 false true none true*4
field ssdet 4 0.5 0.717 none 0.6*1 0.64*1 0.715*1 0.717*1
field ssmix 4 0.7 0.891 none 0.839*1 0.85*1 0.854*1 0.891*1
field o1mode 13 0 3 none 2*10 3*3
field fm1ratio 6 1 3 none 3*3 1*3
field fm1index 10 1.106 2.483 once
field fm1fb 10 0 0.461 once
field wt1table 3 0 3 none 3*3
field wt1pos 3 0 0.503 none 0.201*1 0.322*1 0.503*1
field pwm 6 0 0.344 once
field o2env 6 0 26 once
field feedback 1 0 0.288 none 0.288*1
field ftype 28 0 3 none 3*23 1*3 2*2
field cutoff 54 850 9137 once
field res 54 0.05 0.573 more 0.05*6 0.15*2 0.224*2 0.19*2
field drive 37 0.161 0.81 once 0.381*2
field envamt 54 0.3 2.363 once 0.3*6 1.275*2
field fa 25 0.001 0.194 once 0.002*10 0.001*4 0.01*4 0.021*2
field fd 24 0.341 0.977 once 0.545*2
field fs 54 0.103 1 once 0.7*11 0.6*7 1*6
field fr 2 0.2 0.3 none 0.2*1 0.25*1
field aa 45 0.002 0.019 more 0.011*6 0.009*4 0.01*4 0.005*4
field ad 1 0.4 0.5 none 0.5*1
field as 54 0.7 1 more 0.9*2 0.929*2 0.948*2 0.865*2
field ar 52 0.15 0.348 more 0.184*2 0.197*2 0.347*2 0.187*2
field vibrate 52 4.818 5.994 once 5.727*2 5.547*2
field vibdepth 53 0 0.35 more 0.236*3 0.25*2 0.256*2 0.138*2
field vibdelay 52 0.251 0.489 more 0.35*2 0.277*2 0.279*2 0.406*2
field lfo1filt 14 0 0.767 once
field lfo1rate 14 0.5 5.887 once
field lfo1wave 13 0 1 none 0*13
field mods[0].src 13 0 6 none 6*10 3*3
field mods[0].dst 13 0 8 none 7*10 8*3
field mods[0].amt 13 0 0.597 once
field glide 53 0 0.13 more 0.08*3 0.086*3 0.035*2 0.063*2
field mono 33 false true none true*33
field legato 1 false true none false*1
field unison 19 1 3 none 2*13 3*6
field unidet 19 0.052 0.163 once
field drift 50 0.02 0.05 more 0.034*5 0.025*4 0.024*4 0.02*3
field mdrive 14 0 0.408 once 0.25*2
field chorus 16 0 3 none 1*8 3*5 2*3
field dlymix 54 0.124 0.298 more 0.172*3 0.194*3 0.25*2 0.181*2
field dlysec 54 0.20454547 0.5113636 once 0.27272728*18 0.40909094*18 0.20454547*14
field dlyfb 52 0.252 0.416 more 0.3*3 0.293*3 0.362*2 0.269*2
field revmix 54 0.088 0.595 once 0.298*2 0.215*2 0.291*2
field warmth 17 -0.56 2.35 once
field air 22 0 3.758 once
field unispread 18 0.414 0.8 once
field volume 54 0.3192 0.9628 once
field wheeldst 10 0 4 none 3*8 4*1 1*1
field wheelamt 49 0.755 0.999 once 0.973*3 0.944*2 0.972*2 0.97*2

group all 61-114
above cutoff 3198 27
setrange lfo1filt 0.21 0.767
setrange lfo1rate 3.053 5.887
same lfo1rate lfo1filt
within lfo1wave lfo1filt
same unidet unison
within unispread unison

# Every sound but "Hyper Supersaw" plays a delayed vibrato and glides.
group vibrato except 61
range vibdepth 0.112 0.35
range vibrate 4.818 5.994
range vibdelay 0.251 0.489
range glide 0.02 0.13

group fm 71 73 74 89 97 100 102 105 106 109
eq o1mode 2
oneof fm1ratio 1 2 3
range fm1index 1.106 2.483
range fm1fb 0.105 0.461
eq mods[0].src 6
eq mods[0].dst 7
range mods[0].amt 0.2 0.348
eq wheeldst 0
range wheelamt 0.766 0.995
eq ftype 3
range cutoff 3450.4 9137
eq fs 0.7
range o2lvl 0.202 0.43
count o2oct -1 7

group not-fm except 71 73 74 89 97 100 102 105 106 109
eq fm1ratio 2
eq fm1index 2
eq fm1fb 0
# Only an analog oscillator has a wave shape to set.
group osc1-not-analog 71 73 74 89 97 100 102 105 106 109 69 108 114 61 77 78 83
eq o1shape 1

group wavetable 69 108 114
eq o1mode 3
eq wt1table 3
range wt1pos 0.201 0.503
eq mods[0].src 3
eq mods[0].dst 8
range mods[0].amt 0.521 0.597
range fd 0.916 0.977
eq ftype 0
eq wheeldst 3

group supersaw 61 77 78 83
eq supersaw true
eq o1mode 0
range ssdet 0.6 0.717
range ssmix 0.839 0.891
eq o2fine 0
range o2lvl 0.255 0.35
eq ftype 3
eq fa 0.001
eq mono false

group hard-sync 63 65 81 84 98 110
eq sync true
range o2env 13.637 26
range o2semi 3 12
eq o2lvl 0.9
range o1lvl 0.228 0.36
range fs 0.103 0.296
range drive 0.569 0.717
range mdrive 0.264 0.408
count wheeldst 3 5

group ring 67 70 88 103 112 113
range ring 0.453 0.613
oneof o2semi 5 7.02 14
count o2semi 14 2
count o2oct 1 3
eq o2fine 0
oneof unison 2 3
eq ftype 0
eq fs 0.6
group ring-fifth 112 113
eq o2semi 7.02

group whistle 66 68 75 86 90 93
range o1shape 0.005 0.283
eq o2shape 0
range o2lvl 0.217 0.283
oneof o2semi 12 19 24
range noise 0.034 0.079
eq ftype 3
eq res 0.05
eq envamt 0.3
eq fs 1
eq mono true
range glide 0.08 0.13

group analog 62 64 72 76 79 80 82 85 87 91 92 94 95 96 99 101 104 107 111
count ftype 0 12
range res 0.104 0.573
range envamt 0.844 2.363
group pulse 72 82 92 94 96 111
range o1shape 1.904 2.495
range pwm 0.163 0.344
group screaming-lead 80
eq wheeldst 4
eq feedback 0.288
group wild-saw 87
eq wheeldst 1

# The delay time is a division of each sound's own tempo.
group lead-37 62
eq dlysec 0.46875
group leading-dotted 61 62 64
eq dlytime 6
group sixteenth-dotted 65 70 72 74 75 79 82 83 86 93 97 99 106 108
eq dlysec 0.20454547
eq dlytime 3
group eighth 63 66 67 68 76 78 81 84 85 87 94 102 103 104 105 107 109 111 113
eq dlytime 5
group eighth-at-110 66 67 68 76 78 81 84 85 87 94 102 103 104 105 107 109 111 113
eq dlysec 0.27272728
group eighth-dotted 69 71 73 77 80 88 89 90 91 92 95 96 98 100 101 110 112 114
eq dlysec 0.40909094
eq dlytime 6
