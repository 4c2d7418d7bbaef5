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

category BRASS 223 52

# Sounds voiced by hand: the tool keeps them as they are.
keep 223 230 234 241 246 254 274

field o1shape 18 0.01 2.56 once
field o2shape 27 0.643 2.501 once 1.2*3 0.643*2
field o2oct 24 -1 1 none -1*19 1*5
field o2semi 5 0 12 none 12*5
field o2fine 52 0.05 0.119 more 0.06*9 0.1*8 0.09*6 0.095*3
field o2lvl 46 0.5 0.8 none 0.6*18 0.55*13 0.7*8 0.5*7
field o1mode 5 0 2 none 2*5
field fm1ratio 5 1 2 none 1*5
field fm1index 5 0.942 2 once
field fm1fb 5 0 0.51 once
field ftype 29 0 2 none 1*19 2*10
field poles 8 2 4 none 2*8
field cutoff 52 200.4 1858.3 once
field res 52 0.05 0.18 once 0.12*19 0.1*13 0.05*8 0.08*7
field drive 51 -0.006 0.575 once 0.2*2 0.304*2
field keytrack 51 0.5 0.644 more 0.619*2 0.611*2 0.52*2 0.595*2
field envamt 52 1.724 4.5 once 4.5*3
field fa 52 0.012 0.679 more 0.028*2 0.158*2 0.181*2 0.121*2
field fd 52 0.295 1.2 once 1.2*10 0.416*2 0.488*2 0.489*2
field fs 52 0.358 0.648 once 0.627*2 0.473*2 0.529*2
field fr 1 0.3 0.5 none 0.5*1
field aa 44 0.003 0.299 once 0.078*2 0.014*2 0.05*2 0.073*2
field ad 1 0.3 0.4 none 0.3*1
field as 52 0.855 1 more 0.865*2 0.957*2 0.875*2 0.87*2
field ar 52 0.122 0.5 more 0.32*2 0.424*2 0.428*2 0.344*2
field vibdepth 51 0 0.182 more 0.06*2 0.066*2 0.025*2 0.045*2
field vibdelay 2 0.35 0.4 none 0.35*2
field lfo1filt 13 0 0.751 once
field lfo1rate 13 0.5 5.739 once
field lfo1wave 13 0 1 none 0*13
field mods[0].src 5 0 3 none 3*5
field mods[0].dst 5 0 7 none 7*5
field mods[0].amt 5 0 0.373 once 0.373*2
field glide 2 0 0.048 once
field mono 2 false true none true*2
field unison 18 1 3 none 3*11 2*7
field unidet 18 0.055 0.143 once 0.072*2 0.055*2
field drift 52 0.05 0.07 more 0.061*8 0.052*6 0.06*4 0.069*4
field chorus 23 0 3 none 1*11 3*10 2*2
field dlymix 14 0 0.3 once 0.256*2 0.12*2
field dlysec 14 0.20454547 0.54545456 once 0.54545456*6 0.40909094*4 0.27272728*3
field dlyfb 14 0.25 0.498 once 0.25*2
field revmix 52 0.158 0.344 more 0.25*8 0.256*3 0.271*2 0.296*2
field warmth 32 -0.94 2.87 once 1.5*5 2.5*3
field air 29 0 4.38 once 2.5*5
field unispread 18 0.445 0.8 once
field volume 52 0.2036 0.7243 once
field wheeldst 48 0 3 none 1*43 3*5
field wheelamt 50 0.603 0.9 once 0.611*2 0.658*2 0.851*2

group all 223-274
setrange aa 0.012 0.299
setrange vibdepth 0.004 0.182
setrange dlymix 0.111 0.3
above o1shape 2 4
same lfo1rate lfo1filt
inside lfo1filt 0.2 0.8
inside lfo1rate 2.5 6
same lfo1wave lfo1filt
same unidet unison
same unispread unison
same dlysec dlymix
same dlyfb dlymix
count dlytime 7 37
count dlytime 6 5
count dlytime 8 6
count dlytime 5 3
count dlytime 3 1
group default-wheel 223 224 234 269
eq wheeldst 0
group heavy-brass-swell 223
eq dlytime 7
# "Jump Brass" alone sets the amplitude decay, to a sustain of 0.95.
group jump-brass 224
eq ad 0.3
eq as 0.95
eq dlymix 0
eq dlytime 6
group filter-wheel except 223 224 234 269 246 251 256 257 266
eq wheeldst 1

group fm 246 251 256 257 266
eq o1mode 2
eq o1shape 1
eq fm1ratio 1
range fm1index 0.942 1.412
range fm1fb 0.306 0.51
eq mods[0].src 3
eq mods[0].dst 7
range mods[0].amt 0.317 0.373
eq o2lvl 0.5
eq res 0.1
count ftype 1 4
range cutoff 818.5 1858.3
eq wheeldst 3
group bold-rise 256
eq ftype 2

group mono-lead 234 269
eq mono true
eq vibdelay 0.35
eq lfo1wave 0
eq o2shape 1.2
eq o2lvl 0.5
eq dlysec 0.40909094
eq dlymix 0.12
eq dlyfb 0.25
eq ftype 0
group bold-ensemble 269
eq glide 0.022
eq unison 2
eq vibdepth 0.157
eq lfo1filt 0.311
eq lfo1rate 5.034

group narrow-pulse 240 244 255 258 259 267 274
range o2shape 2.233 2.501
eq o2lvl 0.55
eq res 0.08
count ftype 2 6
eq chorus 1
range cutoff 342.9 1565.7
group bright-anthem 255
eq ftype 1

group swell 223 227 228 232 233 237 238 254 260 265
eq fd 1.2
range fa 0.362 0.679
range aa 0.12 0.299
eq poles 4
eq res 0.12
range envamt 2.695 4.375
range o2shape 1.004 1.285
eq o2lvl 0.6
set air
group swell-ladder 223 227 228 232 233 237 238 260 265
eq ftype 0
group swell-warm 223 227 228 232 233 238 254 260 265
set warmth
group majestic-brass 237
eq warmth -0

group unison-ensemble 229 236 247 252 261 271
count unison 3 5
eq o2oct -1
eq o2lvl 0.55
eq res 0.1
count ftype 0 5
count warmth 1.5 5
count air 2.5 5
group soul-call 247
eq ftype 1
group sunset-brigade 236
eq warmth 2.46
eq air 0.46
group power-ensemble 271
eq unison 2

group punchy-stab 225 241 242 249 250 263 268 272
eq aa 0.003
range fa 0.012 0.028
range fd 0.295 0.446
range fs 0.358 0.483
range ar 0.122 0.239
eq o2lvl 0.7
count o2semi 12 5
eq res 0.12
count ftype 1 7
group smooth-brigade 249
eq ftype 0
# "Punchy Brass" alone takes its octave back down under the octave-up transposition.
group stab-octave 225 242 249 250 263 268 272
eq o2oct 0

group soft-horn 230 231 245 248 253 264 270 273
range o2shape 0.643 0.92
eq poles 2
eq res 0.05
count ftype 0 6
eq o2lvl 0.6
range cutoff 313.6 967.9
group soft-horn-shape 230 231 248 253 264 270
range o1shape 0.557 0.743
group fanfare-herald 245
eq o1shape 2.01
group smooth-choir 273
eq o1shape 1.44
eq ftype 2

group others 224 226 235 239 243 262
eq o2lvl 0.8
count ftype 1 5
range envamt 3.066 4.5
range res 0.119 0.18
group funky-stab 239
eq ftype 2
group bright-herald 226
eq o1shape 2.13
group royal-spirit 252
eq o1shape 2.56
