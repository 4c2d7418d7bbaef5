"""The fields of a factory sound in patch order, with their defaults and how a list line writes them."""

import struct


def f32(x):
    """x rounded to the nearest 32-bit float."""
    return struct.unpack('<f', struct.pack('<f', float(x)))[0]


def bits(x):
    """The bit pattern of x as a 32-bit float: tells -0 from 0."""
    return struct.pack('<f', float(x))


def shortest(x):
    """The shortest decimal that reads back to the same 32-bit float."""
    x = f32(x)
    if x == 0:
        return '-0' if bits(x) != bits(0.0) else '0'
    for p in range(1, 10):
        s = '%.*g' % (p, x)
        if bits(float(s)) == bits(x):
            break
    if 'e' in s:
        s = ('%.12f' % float(s)).rstrip('0').rstrip('.')
    return s


WAVE_TABLES = ['Analog Morph', 'Harmonic Sweep', 'Vocal', 'Digital Sync', 'Pulse Width', 'Glass Spectra',
               'Organ Fold', 'Bit Grit']
MOD_SOURCES = ['OFF', 'LFO 1', 'LFO 2', 'FILTER ENV', 'AMP ENV', 'VELOCITY', 'MOD WHEEL', 'AFTERTOUCH', 'KEY',
               'RANDOM', 'PITCH BEND']
MOD_DESTINATIONS = ['OFF', 'PITCH', 'OSC1 PITCH', 'OSC2 PITCH', 'OSC1 WAVE', 'OSC2 WAVE', 'PWM', 'FM INDEX',
                    'WT POSITION', 'CUTOFF', 'RESONANCE', 'DRIVE', 'VOLUME', 'PAN', 'LFO1 RATE', 'LFO2 RATE', 'NOISE',
                    'OSC2 LEVEL']
SYNC = ['FREE', '1/32', '1/16T', '1/16', '1/16D', '1/8T', '1/8', '1/8D', '1/4T', '1/4', '1/4D', '1/2', '1 BAR',
        '2 BARS', '4 BARS']
LFO_WAVES = ['SINE', 'TRI', 'SAW', 'SQUARE', 'S&H']

# name -> list of choice names (index = stored code)
CHOICES = {
    'o1mode': ['ANALOG', 'SUPERSAW', 'FM', 'WAVETABLE'],
    'o2mode': {0: 'ANALOG', 2: 'FM', 3: 'WAVETABLE'},
    'ftype': ['LADDER', 'JUPITER', 'JUNO', 'SVF LP', 'SVF HP', 'SVF BP'],
    'lfo1wave': LFO_WAVES, 'lfo2wave': LFO_WAVES,
    'chorus': ['OFF', 'I', 'II', 'I+II'],
    'wheeldst': ['VIBRATO', 'FILTER', 'WOBBLE', 'WAVE', 'GROWL', 'TREMOLO'],
    'lfo1sync': SYNC, 'lfo2sync': SYNC, 'windsync': SYNC, 'rvstime': SYNC,
    'wt1table': WAVE_TABLES, 'wt2table': WAVE_TABLES,
}
# Short chip names the lists may also use.
ALIASES = {'LP': 'SVF LP', 'HP': 'SVF HP', 'BP': 'SVF BP', 'SIN': 'SINE', 'SQR': 'SQUARE'}

SWITCHES = {'sync', 'supersaw', 'keysync', 'floop', 'mono', 'legato', 'pglide'}
INTEGERS = {'suboct', 'poles', 'unison'}

_FIELDS_BEFORE_MODS = [
    ('o1shape', 1), ('o2shape', 1), ('o1oct', 0), ('o2oct', 0), ('o2semi', 0), ('o2fine', 0.08), ('o1lvl', 0.8),
    ('o2lvl', 0.8), ('sub', 0), ('noise', 0), ('suboct', -1), ('sync', 0), ('xmod', 0), ('ring', 0),
    ('supersaw', 0), ('ssdet', 0.5), ('ssmix', 0.7), ('o1mode', 0), ('o2mode', 0), ('fm1ratio', 2),
    ('fm1index', 2), ('fm1fb', 0), ('fm2ratio', 1), ('fm2index', 1), ('fm2fb', 0), ('wt1table', 0),
    ('wt2table', 0), ('wt1pos', 0), ('wt2pos', 0), ('pwm', 0), ('pwmrate', 0.6), ('o2env', 0), ('keysync', 0),
    ('penv', 0), ('penvt', 0.05), ('feedback', 0), ('ftype', 0), ('poles', 4), ('cutoff', 1200), ('res', 0.2),
    ('drive', 0.3), ('keytrack', 0.5), ('envamt', 2.5), ('hpf', 0), ('veltof', 0.4), ('fa', 0.005),
    ('fd', 0.35), ('fs', 0.3), ('fr', 0.3), ('floop', 0), ('aa', 0.003), ('ad', 0.4), ('as', 0.8),
    ('ar', 0.25), ('veltoa', 0.5), ('vibrate', 5.2), ('vibdepth', 0), ('vibdelay', 0.4), ('lfo1filt', 0),
    ('lfo1rate', 0.5), ('lfo1wave', 1), ('lfo2rate', 3), ('lfo2wave', 0)]
_FIELDS_AFTER_MODS = [
    ('bend', 2), ('glide', 0), ('mono', 0), ('legato', 1), ('pglide', 0), ('unison', 1), ('unidet', 0.1),
    ('drift', 0.04), ('mdrive', 0), ('chorus', 0), ('dlymix', 0), ('dlysec', 0.375), ('dlyfb', 0.35),
    ('revmix', 0), ('revsize', 0.8), ('motrate', 0.25), ('motdepth', 0), ('warmth', 0), ('air', 0),
    ('unispread', 0.8), ('volume', 0.5), ('wheeldst', 0), ('wheelamt', 0.8), ('lfo1sync', 0), ('lfo2sync', 0),
    ('wind', 0), ('windtone', 2500), ('windmove', 0.6), ('windsync', 12), ('rvsmix', 0), ('rvsfb', 0.25),
    ('rvstime', 11)]

FIELDS = [(n, f32(d)) for n, d in _FIELDS_BEFORE_MODS]
for k in range(8):
    FIELDS += [('mods[%d].src' % k, 0.0), ('mods[%d].dst' % k, 0.0), ('mods[%d].amt' % k, 0.0)]
FIELDS += [(n, f32(d)) for n, d in _FIELDS_AFTER_MODS]
DEFAULTS = dict(FIELDS)
ORDER = [n for n, _ in FIELDS]


def is_discrete(name):
    """Fields that hold whole numbers: codes, switches, counts, octaves and slot indices."""
    return (name in SWITCHES or name in INTEGERS or name in CHOICES or name.endswith('.src')
            or name.endswith('.dst') or name in ('o1oct', 'o2oct', 'bend'))


def _choice_code(name, text):
    text = ALIASES.get(text, text)
    table = CHOICES[name]
    if isinstance(table, dict):
        return float({v: k for k, v in table.items()}[text])
    return float(table.index(text))


def parse_settings(text):
    """Reads the settings part of a list line into {field: value}."""
    values = {}
    for item in [t.strip() for t in text.split(',') if t.strip()]:
        if item[0] == 'm' and item[1].isdigit() and ' > ' in item:
            slot = int(item[1:item.index(' ')]) - 1
            src, rest = item[item.index(' ') + 1:].split(' > ')
            dst, amt = rest.rsplit(' ', 1)
            values['mods[%d].src' % slot] = float(MOD_SOURCES.index(src))
            values['mods[%d].dst' % slot] = float(MOD_DESTINATIONS.index(dst))
            values['mods[%d].amt' % slot] = f32(amt)
            continue
        name, value = item.split(' ', 1)
        if name in SWITCHES:
            values[name] = 1.0 if value == 'on' else 0.0
        elif name in CHOICES:
            values[name] = _choice_code(name, value)
        else:
            values[name] = f32(value)
    return values


def _render(name, value):
    if name in SWITCHES:
        return 'on' if value else 'off'
    if name in CHOICES:
        return CHOICES[name][int(value)]
    if name in INTEGERS:
        return str(int(value))
    return shortest(value)


def render_settings(values):
    """Writes {field: value} as the settings part of a list line, in patch order."""
    parts = []
    for k in range(8):
        keys = ['mods[%d].%s' % (k, f) for f in ('src', 'dst', 'amt')]
        values.setdefault(keys[0], 0.0), values.setdefault(keys[1], 0.0), values.setdefault(keys[2], 0.0)
    done_slots = set()
    for name in ORDER:
        if name.startswith('mods['):
            k = int(name[5])
            if k in done_slots:
                continue
            done_slots.add(k)
            src, dst, amt = (values['mods[%d].%s' % (k, f)] for f in ('src', 'dst', 'amt'))
            if src or dst or bits(amt) != bits(0.0):
                parts.append('m%d %s > %s %s' % (k + 1, MOD_SOURCES[int(src)], MOD_DESTINATIONS[int(dst)],
                                                 shortest(amt)))
            continue
        if name in values and bits(values[name]) != bits(DEFAULTS[name]):
            parts.append('%s %s' % (name, _render(name, values[name])))
    return ', '.join(parts)
