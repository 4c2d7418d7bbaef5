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

category PAD 115 56

# Sounds voiced by hand: the tool keeps them as they are.
keep 115 118 122 128 145 160

field o1shape 16 0.053 2.56 once 2*2
field o2shape 22 0 2.134 once 0*7 2*4
field o2oct 19 -1 1 none -1*10 1*9
field o2semi 16 0 24.05 none 7*6 12*6 5*1 7.02*1 19*1 24.05*1
field o2fine 44 0 0.142 more 0.086*3 0.1*2 0.09*2 0.059*2
field o1lvl 1 0.8 0.9 none 0.9*1
field o2lvl 56 0.165 0.765 once 0.6*2 0.74*2
field sub 5 0 0.3 once 0.3*2
field noise 4 0 0.341 none 0.197*1 0.286*1 0.333*1 0.341*1
field ring 2 0 0.281 none 0.279*1 0.281*1
field supersaw 3 false true none true*3
field ssdet 3 0.346 0.5 none 0.346*1 0.367*1 0.468*1
field ssmix 3 0.7 0.792 none 0.728*1 0.777*1 0.792*1
field o1mode 25 0 3 none 3*16 2*9
field o2mode 26 0 3 none 3*17 2*9
field fm1ratio 9 0.5 4 once 4*3 1.5*3 3*2
field fm1index 9 0.667 2 once
field fm1fb 9 0 0.287 once
field fm2ratio 8 1 7 none 2*4 7*4
field fm2index 9 0.424 1 once 0.703*2
field wt1table 14 0 5 none 2*6 3*4 5*3 1*1
field wt2table 14 0 5 none 2*8 1*3 3*2 5*1
field wt1pos 15 0 0.547 once
field wt2pos 17 0 0.773 once
field pwm 4 0 0.715 none 0.53*1 0.6*1 0.677*1 0.715*1
field pwmrate 4 0.315 0.685 none 0.315*1 0.45*1 0.576*1 0.685*1
field ftype 53 0 3 none 1*29 3*16 2*8
field cutoff 56 375.7 8880 once
field res 55 0.05 0.506 once 0.05*9 0.1*5 0.3*3
field drive 3 0.1 0.441 none 0.1*1 0.434*1 0.441*1
field keytrack 52 0.3 0.5 more 0.3*2 0.428*2 0.439*2 0.34*2
field envamt 56 0.3 2 once 0.5*17 0.3*13 0.6*6 0.8*5
field hpf 12 0 486.099 once
field fa 56 0.3 2.177 once 1.2*2
field fd 53 0.35 2.41 once 2*2
field fs 56 0.25 0.9 more 0.8*3 0.75*2 0.765*2 0.887*2
field fr 53 0.3 2.447 once
field aa 56 0.005 3.1141 once 0.9*2
field ad 53 0.4 1 none 1*53
field as 55 0.8 1 none 1*55
field ar 56 0.6 5.082 once 2*2
field vibdepth 4 0 0.067 none 0.044*1 0.056*1 0.063*1 0.067*1
field vibdelay 4 0.4 0.8 none 0.8*4
field lfo1filt 21 0 1.767 once
field lfo1rate 21 0.076 0.568 once
field lfo1wave 15 0 1 none 0*15
field lfo2rate 26 0.052 3 once 2*2
field lfo2wave 6 0 1 none 1*6
field mods[0].src 27 0 3 none 2*26 3*1
field mods[0].dst 27 0 12 none 8*16 7*9 12*2
field mods[0].amt 27 -0.27 0.9 once
field unison 3 1 3 none 2*2 3*1
field unidet 3 0.072 0.126 none 0.072*2 0.126*1
field drift 52 0.04 0.07 more 0.06*5 0.069*5 0.044*4 0.064*4
field mdrive 2 0 0.15 none 0.15*2
field chorus 34 0 3 none 2*19 1*11 3*4
field dlymix 17 0 0.286 once
field dlysec 17 0.32142857 0.85714287 once 0.64285713*6 0.85714287*5 0.32142857*3 0.42857143*2
field dlyfb 16 0.268 0.483 once 0.4*3 0.45*2
field revmix 56 0.132 0.575 more 0.45*3 0.4*2 0.35*2 0.42*2
field revsize 55 0.8 0.999 more 0.95*4 0.977*3 0.9*2 0.884*2
field motrate 26 0.051 0.25 once 0.12*2 0.116*2 0.174*2
field motdepth 26 0 0.65 once 0.516*2
field warmth 25 -0.84 2.84 once 1.5*9 1.12*2 2.55*2
field air 25 0 4.747 once
field unispread 3 0.472 0.8 none 0.472*1 0.629*1 0.741*1
field volume 56 0.2225 0.8762 once
field wheeldst 50 0 3 none 3*29 1*19 2*2
field wheelamt 50 0.61 0.894 once 0.844*2 0.889*2 0.739*2 0.748*2

# Slow attacks and a large room everywhere but "PPG Sweep".
group slow except 118
range aa 0.3059 3.1141
range revsize 0.85 0.999
same mods[0].src lfo2rate
group all 115-170
setrange lfo1filt 0.253 1.767
setrange lfo1rate 0.076 0.568
same lfo1rate lfo1filt
within lfo1wave lfo1filt
setrange lfo2rate 0.052 2
within lfo2wave lfo2rate
setrange motdepth 0.309 0.65
setrange motrate 0.051 0.187
same motdepth motrate
same unidet unison
same unispread unison
within pwmrate pwm
setrange dlymix 0.1 0.286

group leading 115-120
eq wheeldst 0
eq wheelamt 0.8
group targeted 121-170
oneof wheeldst 1 2 3
range wheelamt 0.61 0.894

# Only an analog oscillator has a wave shape to set.
group osc1-not-analog 115 119 124 125 127 130 135 139 143 150 151 157 161 163 170 122 129 136 137 140 148 152 153 159 118 145 166 168
eq o1shape 1
group osc2-not-analog 115 119 124 125 127 130 135 139 143 150 151 157 161 163 170 122 129 136 137 140 148 152 153 159 128 169
eq o2shape 1

group osc1-analog except 115 119 124 125 127 130 135 139 143 150 151 157 161 163 170 118
eq wt1table 0
eq wt1pos 0
group osc2-analog except 115 119 124 125 127 130 135 139 143 150 151 157 161 163 170 128 169
eq wt2table 0
eq wt2pos 0

group wavetable-pair 115 119 124 125 127 130 135 139 143 150 151 157 161 163 170
eq o1mode 3
eq o2mode 3
count wt1table 2 6
count wt2table 2 8
oneof wt1table 0 1 2 3 5
oneof wt2table 0 1 2 5
set wt1pos
set wt2pos
eq mods[0].src 2
eq mods[0].dst 8
range mods[0].amt 0.162 0.384
range lfo2rate 0.052 0.254
count lfo2wave 1 6
count ftype 1 13
count ftype 2 2
eq as 1
range ar 1.447 5.082
count wheeldst 3 13
group wavetable-vibrato 127 151 157 163
range vibdepth 0.044 0.067
eq vibdelay 0.8
group not-fm except 122 129 136 137 140 148 152 153 159
eq fm1ratio 2
eq fm1index 2
eq fm1fb 0
eq fm2ratio 1
eq fm2index 1

group fm-pair 122 129 136 137 140 148 152 153 159
eq o1mode 2
eq o2mode 2
oneof fm1ratio 0.5 1.5 3 4
range fm1index 0.667 1.701
range fm1fb 0.024 0.287
oneof fm2ratio 1 2 7
range fm2index 0.424 0.88
eq mods[0].src 2
eq mods[0].dst 7
range mods[0].amt 0.087 0.195
range lfo2rate 0.111 0.387
eq ftype 3
eq res 0.05
eq envamt 0.3
range volume 0.2282 0.385
eq wheeldst 3

group analog-over-wavetable 128 169
eq o2mode 3
eq wt2table 3
eq mods[0].src 2
eq mods[0].dst 12
eq lfo2rate 2
eq ftype 3
eq wheeldst 2
group weightless-atmosphere 169
eq wt2pos 0.399
eq mods[0].amt -0.186

group supersaw 145 166 168
eq supersaw true
eq o1mode 0
range ssdet 0.346 0.468
range ssmix 0.728 0.792
eq o2shape 0
range o2lvl 0.165 0.205
oneof o2oct 1 -1
range hpf 143.068 260.895
eq ftype 3
eq dlysec 0.64285713
eq dlyfb 0.4
range air 3.256 4.656

group analog-pair 116 117 120 121 123 126 131 132 133 134 138 141 142 144 146 147 149 154 155 156 158 160 162 164 165 167
count ftype 1 15
count ftype 2 6
count ftype 3 2
sets lfo1filt 13
group ladder 134 146 155
eq ftype 0
group pulse 116 144 149 154
range o1shape 2 2.43
range pwm 0.53 0.715
range pwmrate 0.315 0.685
group noise 141 142 147 164
range noise 0.197 0.341
group sub 116 120 133 134 155
range sub 0.2 0.3
group ring 138 160
oneof ring 0.279 0.281
group velvet-air 138
eq ring 0.281
eq o2semi 7.02
eq o2fine 0
group unison-two 133 154
eq unison 2
eq unidet 0.072
group weightless-pad 162
eq unison 3
eq unidet 0.126
group high-pass 116 123 126 132 144 149 154 156 165
range hpf 80.908 486.099
group multidrive 134 155
eq mdrive 0.15
oneof drive 0.434 0.441

# The delay: each user at an exact division of its tempo.
group delay 118 127 133 134 136 137 138 141 145 148 150 154 155 160 163 166 168
set dlymix
group no-delay except 118 127 133 134 136 137 138 141 145 148 150 154 155 160 163 166 168
eq dlymix 0
eq dlysec 0.375
eq dlyfb 0.35
group no-delay-at-70-or-60 except 117 118 127 133 134 136 137 138 141 145 148 150 154 155 160 163 166 168
eq dlytime 3
group motion-pad 117
eq dlytime 5
group dotted-sixteenth 133 148 163
eq dlysec 0.32142857
eq dlytime 3
group eighth 127 134
eq dlysec 0.42857143
eq dlytime 5
group ppg-sweep 118
eq dlytime 6
group dotted-eighth 138 145 155 160 166 168
eq dlysec 0.64285713
eq dlytime 6
group quarter 136 137 141 150 154
eq dlysec 0.85714287
eq dlytime 8
