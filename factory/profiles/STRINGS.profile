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

category STRINGS 171 52

# Sounds voiced by hand: the tool keeps them as they are.
keep 171 173 174 180 186 192

field o1shape 14 0.1 2.53 once 2*6
field o2shape 24 1 2 once 2*7
field o2oct 17 -1 1 none -1*12 1*5
field o2semi 10 0 12 none 12*10
field o2fine 46 0.048 0.154 more 0.095*3 0.067*2 0.098*2 0.145*2
field o2lvl 41 0 0.8 more 0.75*7 0.6*7 0*6 0.41*2
field sub 4 0 0.208 once
field supersaw 6 false true none true*6
field ssdet 6 0.271 0.5 once
field ssmix 6 0.626 0.768 once
field o1mode 7 0 3 none 3*7
field wt1table 4 0 4 none 4*4
field wt1pos 7 0 0.879 once
field pwm 7 0 0.735 once 0.728*2
field pwmrate 7 0.428 0.636 once
field ftype 40 0 3 none 2*24 1*10 3*6
field poles 25 2 4 none 2*25
field cutoff 52 692.2 8784.9 once 3200*2
field res 52 0.05 0.148 once 0.05*31 0.08*10 0.1*7
field drive 7 0.2 0.3 once 0.2*6
field keytrack 51 0.5 0.698 more 0.661*2 0.583*2 0.594*2 0.63*2
field envamt 52 0.192 2.82 once 0.3*19 0.4*8 0.5*5
field hpf 27 0 569.713 once
field fa 52 0.304 2.889 once
field fd 7 0.35 2 none 2*7
field fs 52 0.8 1 once 0.8*7 0.925*2 0.982*2 0.946*2
field aa 52 0.1271 1.876 once
field ad 51 0.4 1 none 1*51
field as 52 1 1 none 1*52
field ar 52 0.416 3.067 once 2.332*2
field vibrate 51 4.406 5.579 once 4.829*2
field vibdepth 51 0 0.149 more 0.099*3 0.043*3 0.118*2 0.093*2
field vibdelay 51 0.4 0.78 once 0.6*2 0.643*2 0.679*2 0.422*2
field lfo1filt 15 0 0.793 once 0.77*2
field lfo1rate 15 0.104 0.532 once
field lfo1wave 15 0 1 none 0*15
field unison 13 1 3 none 2*9 3*4
field unidet 13 0.054 0.143 once 0.081*2
field drift 51 0.04 0.08 more 0.073*5 0.057*4 0.068*3 0.056*3
field chorus 42 0 3 none 1*15 3*14 2*13
field dlymix 11 0 0.279 once 0.211*2
field dlysec 11 0.3125 0.8333333 none 0.625*4 0.41666666*3 0.3125*2 0.8333333*2
field dlyfb 11 0.254 0.485 once
field revmix 52 0.081 0.588 once 0.352*2 0.344*2
field revsize 51 0.8 0.948 more 0.94*2 0.871*2 0.926*2 0.892*2
field motrate 11 0.089 0.25 once
field motdepth 11 0 0.463 once
field warmth 27 -0.91 2.74 once
field air 32 0 4.394 once
field unispread 13 0.403 0.8 once
field volume 52 0.1463 0.7799 once
field wheeldst 7 0 1 none 1*7
field wheelamt 50 0.512 0.8 once 0.678*2 0.66*2

group all 171-222
setrange o2fine 0.048 0.154
setrange revsize 0.801 0.948
same lfo1rate lfo1filt
same lfo1wave lfo1filt
same unidet unison
same unispread unison
within pwmrate pwm
same motdepth motrate
same dlysec dlymix
same dlyfb dlymix
setrange dlymix 0.119 0.279
count dlytime 5 43
count dlytime 3 3
count dlytime 6 4
count dlytime 8 2

# "Ensemble 79" alone plays without vibrato and keeps the default drift.
group vibrato except 171
set vibrate
set vibdepth
set vibdelay
setrange vibdepth 0.041 0.149
setrange vibdelay 0.403 0.78
set drift
setrange drift 0.053 0.08
group key-tracked except 172
set keytrack
setrange keytrack 0.504 0.698
group default-wheel 171 172
eq wheelamt 0.8
group wheel-amount except 171 172
set wheelamt
group pulse-strings-warm 172
eq dlysec 0.375
eq dlytime 3

# Only an analog oscillator 1 has a wave shape to set.
group osc1-not-analog 174 193 196 208 214 217 177 189 192 200 206 216 221
eq o1shape 1

group not-supersaw except 174 193 196 208 214 217
eq ssdet 0.5
eq ssmix 0.7

group supersaw 174 193 196 208 214 217
eq supersaw true
eq o1mode 0
range ssdet 0.271 0.366
range ssmix 0.626 0.768
eq o2lvl 0
eq o2fine 0.08
eq o2shape 1
eq o2oct 0
eq ftype 3
range cutoff 1765.6 3954.741
eq res 0.05
range hpf 113.181 242.845
range envamt 0.4 0.64
sets motrate 2
group supersaw-motion 174 196
set motrate

group wavetable 177 189 192 200 206 216 221
eq o1mode 3
range wt1pos 0.521 0.879
eq o2lvl 0.6
eq res 0.05
range envamt 0.275 0.4
count ftype 2 6
count chorus 2 6
group wavetable-pulse 192 200 206 221
eq wt1table 4
group wavetable-morph 177 189 216
eq wt1table 0
group wavetable-low 192 200
eq o2oct -1
group wavetable-unison 177 189 206 216 221
eq o2oct 0
group warm-sweep 200
eq ftype 1
eq chorus 3

group pulse 172 180 182 183 194 204 210
eq o2shape 2
range pwm 0.622 0.735
range pwmrate 0.428 0.636
eq poles 2
eq res 0.05
range warmth 1.136 2.74
range air 2.276 3.66
group pulse-square 172 182 183 204 210
eq o1shape 2
group tender-bows 194
eq o1shape 2.08
group pulse-drive 180 182 183 194 204 210
eq drive 0.2
group pulse-strings-drive 172
eq drive 0.25
group pulse-ladder 172 180 182 194 204
eq ftype 0
eq unison 1
group pulse-jupiter 183 210
eq ftype 1
eq unison 3

group swell 176 186 187 188 195 197 215
eq ftype 0
eq poles 2
range cutoff 692.2 1291.4
eq res 0.1
range envamt 1.871 2.82
range fa 2.143 2.889
eq fd 2
eq fs 0.8
range o2shape 1.005 1.376
eq o2lvl 0.75
eq wheeldst 1
range wheelamt 0.512 0.765

group octave 173 175 184 190 198 207 212 219 220 222
eq o2semi 12
range o2shape 1.624 1.979
range o2lvl 0.313 0.476
range hpf 387.679 569.713
eq res 0.08
count ftype 2 9
range cutoff 3486.3 8784.9
range envamt 0.192 0.344
range air 2.605 4.394
sets unison 5
group octave-up 173 184 220
eq o2oct 1
group octave-unison 190
eq o2oct -1
group octave-plain 175 198 207 212 219 222
eq o2oct 0
group analog-strings 173
eq ftype 1

group cello 179 185 191 211
range sub 0.14 0.208
eq o2oct -1
range o2lvl 0.603 0.763
eq ftype 1
range cutoff 900.4 2166.2
range res 0.074 0.148
range envamt 1.009 1.816

group ensemble 171 178 181 199 201 202 203 205 209 213 218
eq o2shape 1
range o2fine 0.104 0.154
oneof ftype 1 2
count ftype 2 9
eq poles 2
eq res 0.05
eq envamt 0.3
range hpf 166.813 314.723
group ensemble-saw 171 178 199 202 209 213 218
eq o1shape 1
group warm-silks 181
eq o1shape 0.1
group analog-silks 205
eq o1shape 1.92
group symphonic-quartet 203
eq o1shape 2
group warm-strings 201
eq o1shape 2.13
