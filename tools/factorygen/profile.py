"""Reads a category's voicing profile (factory/profiles/*.profile) and checks sounds against it."""

from patchfields import DEFAULTS, bits, f32


def parse_value(token):
    if token == 'true':
        return 1.0
    if token == 'false':
        return 0.0
    return f32(token)


def parse_indices(tokens):
    out = []
    for t in tokens:
        if '-' in t[1:]:
            a, b = t.split('-') if t[0] != '-' else (None, None)
            out += list(range(int(a), int(b) + 1))
        else:
            out.append(int(t))
    return out


class Field:
    def __init__(self, name, sounds, lo, hi, rest, listed):
        self.name, self.sounds, self.lo, self.hi, self.rest, self.listed = name, sounds, lo, hi, rest, listed


class Group:
    def __init__(self, name, members):
        self.name, self.members, self.rules = name, members, []


class Profile:
    def __init__(self, path):
        self.fields, self.groups, self.kept = {}, [], []
        group = None
        for raw in open(path):
            line = raw.split('#', 1)[0].split()
            if not line:
                continue
            kind, args = line[0], line[1:]
            if kind == 'category':
                self.category, self.first, self.count = args[0], int(args[1]), int(args[2])
                self.indices = list(range(self.first, self.first + self.count))
            elif kind == 'keep':
                self.kept += parse_indices(args)
            elif kind == 'field':
                listed = []
                for t in args[5:]:
                    v, c = t.rsplit('*', 1)
                    listed.append((parse_value(v), int(c)))
                self.fields[args[0]] = Field(args[0], int(args[1]), parse_value(args[2]), parse_value(args[3]),
                                             args[4], listed)
            elif kind == 'group':
                if args[1:2] == ['except']:
                    excluded = set(parse_indices(args[2:]))
                    members = [i for i in self.indices if i not in excluded]
                else:
                    members = parse_indices(args[1:])
                group = Group(args[0], members)
                self.groups.append(group)
            elif kind == 'set':
                group.rules.append((kind, args[0], []))
            elif kind in ('same', 'within'):
                group.rules.append((kind, args[0], args[1:]))
            else:
                group.rules.append((kind, args[0], [parse_value(a) for a in args[1:]]))

    def field(self, name):
        """The profile line of a field; a field without one is left at its default by every sound."""
        if name in self.fields:
            return self.fields[name]
        d = DEFAULTS[name]
        return Field(name, 0, d, d, 'none', [])


def key(v):
    return bits(v)


def check_field(profile, name, values, field_values=None):
    """Failures of one field: values maps bank index -> value. Returns a list of messages."""
    fails = []
    default = DEFAULTS.get(name)
    if name != 'dlytime':
        f = profile.field(name)
        vals = [values[i] for i in profile.indices]
        set_vals = [v for v in vals if key(v) != key(default)]
        if len(set_vals) != f.sounds:
            fails.append('%s: %d sounds set it, profile %d' % (name, len(set_vals), f.sounds))
        if min(vals) != f.lo or max(vals) != f.hi:
            fails.append('%s: range %r..%r, profile %r..%r' % (name, min(vals), max(vals), f.lo, f.hi))
        counts = {}
        for v in set_vals:
            counts[key(v)] = counts.get(key(v), 0) + 1
        for v, c in f.listed:
            if counts.get(key(v), 0) != c:
                fails.append('%s: %r held %d times, profile %d' % (name, v, counts.get(key(v), 0), c))
        listed_keys = {key(v) for v, _ in f.listed}
        others = [c for k, c in counts.items() if k not in listed_keys]
        if f.rest == 'none' and others:
            fails.append('%s: values beyond the listed ones' % name)
        if f.rest == 'once' and any(c > 1 for c in others):
            fails.append('%s: an unlisted value repeats' % name)
        if f.rest == 'more':
            cap = min(c for _, c in f.listed)
            if any(c > cap for c in others) or not any(c > 1 for c in others):
                fails.append('%s: unlisted repeats do not fit' % name)
    for g in profile.groups:
        for kind, fname, args in g.rules:
            if fname != name:
                continue
            mv = [values[i] for i in g.members]
            if kind in ('same', 'within'):
                other = field_values(args[0])
                ov = [other[i] for i in g.members]
                msg = check_link(kind, mv, default, ov, DEFAULTS[args[0]])
            else:
                msg = check_rule(kind, args, mv, default)
            if msg:
                fails.append('%s %s %s in group %s: %s' % (kind, fname, args, g.name, msg))
    return fails


def check_link(kind, mv, default, ov, other_default):
    for v, o in zip(mv, ov):
        here, there = key(v) != key(default), key(o) != key(other_default)
        if (kind == 'same' and here != there) or (kind == 'within' and here and not there):
            return 'set in the wrong sounds'
    return None


def check_rule(kind, args, mv, default):
    if kind == 'eq':
        return None if all(key(v) == key(args[0]) for v in mv) else 'values %r' % mv
    if kind == 'oneof':
        ks = {key(a) for a in args}
        return None if all(key(v) in ks for v in mv) else 'values %r' % mv
    if kind == 'range':
        lo, hi = args
        ok = all(lo <= v <= hi for v in mv) and lo in mv and hi in mv
        return None if ok else 'values %r' % mv
    if kind == 'setrange':
        lo, hi = args
        sv = [v for v in mv if key(v) != key(default)]
        ok = all(lo <= v <= hi for v in sv) and lo in sv and hi in sv
        return None if ok else 'values %r' % sv
    if kind == 'count':
        n = sum(1 for v in mv if key(v) == key(args[0]))
        return None if n == int(args[1]) else 'count %d' % n
    if kind == 'inside':
        lo, hi = args
        ok = all(lo <= v <= hi for v in mv if key(v) != key(default))
        return None if ok else 'values %r' % mv
    if kind == 'set':
        return None if all(key(v) != key(default) for v in mv) else 'values %r' % mv
    if kind == 'sets':
        n = sum(1 for v in mv if key(v) != key(default))
        return None if n == int(args[0]) else 'count %d' % n
    if kind == 'below':
        n = sum(1 for v in mv if v < args[0])
        return None if n == int(args[1]) else 'count %d' % n
    if kind == 'above':
        n = sum(1 for v in mv if v > args[0])
        return None if n == int(args[1]) else 'count %d' % n
    return 'unknown rule'


DIV_BEATS = [f32(b) for b in (0.125, 1 / 6, 0.25, 0.375, 1 / 3, 0.5, 0.75, 2 / 3, 1, 1.5, 2, 4)]


def delay_division(dlysec, bpm):
    """The division the loader picks for a stored delay time at a sound's tempo."""
    beats = f32(f32(f32(dlysec) * f32(bpm)) / f32(60))
    k = 0
    for j in range(1, 12):
        if abs(f32(DIV_BEATS[j] - beats)) < abs(f32(DIV_BEATS[k] - beats)):
            k = j
    return float(k)
