#!/usr/bin/env python3
"""Voices the factory sounds of a category within its profile.

    factorygen.py [--levels FILE] CATEGORY ...

Reads factory/profiles/CATEGORY.profile and factory/CATEGORY.txt, keeps the sounds that the
profile's keep line names, and gives every other sound of the list values that, together with
the kept ones, reproduce the profile: counts, ranges, shared values and the rules of each group.
The choices are random but fixed: one seeded generator per category, fields in patch order,
so the same profile always gives the same lists. Only the settings of the voiced lines change.

With --levels, the volumes are set so that the voiced sounds play about as loud as the median
kept sound of their category. FILE holds one line per sound, "INDEX RMS VOLUME", as the
factorylevels program prints it for the lists as they are (cmake --build BUILD --target
factorylevels); the basses are judged two octaves down:
    (BUILD/tools/factorygen/factorylevels 0 60 -24; BUILD/tools/factorygen/factorylevels 61 274) > FILE
Voicing again with the levels changes nothing but the volumes: they are drawn from a generator
of their own. tools/factorygen/levels.txt holds the levels from which the lists' volumes were set.
"""

import os
import random
import re
import sys

from patchfields import DEFAULTS, ORDER, f32, is_discrete, parse_settings, render_settings, shortest
from profile import Profile, check_field, delay_division, key

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
LINE = re.compile(r'^- (\d+) "([^"]*)", ([0-9.]+) BPM(;[^:]*:[^:]*)?(: (.*))?\.$')
ATTEMPTS = 4000


def decimals_of(token_value):
    s = shortest(token_value)
    return len(s.split('.')[1]) if '.' in s else 0


class FieldSolver:
    """Finds values of one field for the free sounds of a category."""

    def __init__(self, profile, name, fixed, free, rng, extra_check, field_values, targets=None):
        self.p, self.name, self.fixed, self.free, self.rng = profile, name, fixed, free, rng
        self.targets = targets or {}
        self.field_values = field_values
        self.f = profile.field(name)
        self.default = DEFAULTS[name]
        self.discrete = is_discrete(name)
        self.extra_check = extra_check
        tokens = [self.f.lo, self.f.hi] + [v for v, _ in self.f.listed]
        span = max(abs(self.f.lo), abs(self.f.hi))
        d = max(decimals_of(t) for t in tokens)
        self.decimals = min(max(d, 3 if span <= 50 else 1), 4 if span <= 50 else 3)
        self.rules = [(g, kind, args) for g in profile.groups for kind, fname, args in g.rules if fname == name]

    # -- what a sound may hold ------------------------------------------------------------------
    def allowed(self, s, v):
        if v < self.f.lo or v > self.f.hi:
            return False
        is_default = key(v) == key(self.default)
        for g, kind, args in self.rules:
            if s not in g.members:
                continue
            if kind == 'eq' and key(v) != key(args[0]):
                return False
            if kind == 'oneof' and key(v) not in {key(a) for a in args}:
                return False
            if kind == 'range' and not (args[0] <= v <= args[1]):
                return False
            if kind == 'set' and is_default:
                return False
            if kind in ('setrange', 'inside') and not is_default and not (args[0] <= v <= args[1]):
                return False
            if kind in ('same', 'within'):
                other = self.field_values(args[0])[s]
                other_set = key(other) != key(DEFAULTS[args[0]])
                if (kind == 'same' and other_set == is_default) or (kind == 'within' and not other_set
                                                                     and not is_default):
                    return False
        return key(v) not in self.forbid.get(s, set())

    def interval(self, s):
        lo, hi = self.f.lo, self.f.hi
        for g, kind, args in self.rules:
            if s in g.members and kind in ('range', 'setrange', 'inside'):
                lo, hi = max(lo, args[0]), min(hi, args[1])
        return lo, hi

    def candidates(self, s):
        """Discrete values a sound may hold (for whole-number fields)."""
        for g, kind, args in self.rules:
            if s in g.members and kind in ('eq', 'oneof'):
                return [a for a in args if self.allowed(s, a)]
        lo, hi = self.interval(s)
        return [float(v) for v in range(int(lo), int(hi) + 1) if self.allowed(s, float(v))]

    # -- one attempt ------------------------------------------------------------------------------
    def attempt(self):
        vals = dict(self.fixed)
        self.forbid = {}
        free = list(self.free)
        rng = self.rng

        def unassigned():
            return [s for s in free if s not in vals]

        def assign_some(members, v, n):
            cands = [s for s in members if s not in vals and self.allowed(s, v)]
            if n < 0 or len(cands) < n:
                return False
            rng.shuffle(cands)
            if self.targets:
                # The sounds that want a value nearest to v take it.
                cands.sort(key=lambda s: abs(self.targets.get(s, v) - v))
            elif rng.random() < 0.7:
                # Sounds that must set the field take the shared values first.
                cands.sort(key=lambda s: self.allowed(s, self.default))
            for s in cands[:n]:
                vals[s] = v
            return True

        # Values a group pins on all its members.
        for g, kind, args in self.rules:
            if kind == 'eq':
                for s in g.members:
                    if s not in vals:
                        vals[s] = args[0]
        # Exact counts within groups.
        for g, kind, args in self.rules:
            if kind == 'count':
                v, n = args[0], int(args[1])
                have = sum(1 for s in g.members if s in vals and key(vals[s]) == key(v))
                if not assign_some(g.members, v, n - have):
                    return None
                for s in g.members:
                    if s not in vals:
                        self.forbid.setdefault(s, set()).add(key(v))
        # Both ends of each group range.
        for g, kind, args in self.rules:
            if kind in ('range', 'setrange'):
                for e in args:
                    if not any(s in vals and key(vals[s]) == key(e) for s in g.members):
                        if not assign_some(g.members, e, 1):
                            return None
        # The category's shared values.
        for v, c in self.f.listed:
            have = sum(1 for s in vals if key(vals[s]) == key(v))
            if not assign_some(free, v, c - have):
                return None
            for s in unassigned():
                self.forbid.setdefault(s, set()).add(key(v))
        # The category's ends.
        total = len(self.p.indices)
        for e in (self.f.lo, self.f.hi):
            if any(key(vals[s]) == key(e) for s in vals):
                continue
            if key(e) == key(self.default) and self.f.sounds < total:
                continue
            if not assign_some(free, e, 1):
                return None
        # Groups where an exact number of members set the field.
        for g, kind, args in self.rules:
            if kind == 'sets':
                have = sum(1 for s in g.members if s in vals and key(vals[s]) != key(self.default))
                open_ = [s for s in g.members if s not in vals]
                must = [s for s in open_ if not self.allowed(s, self.default)]
                may = [s for s in open_ if s not in must and self.can_differ(s)]
                need = int(args[0]) - have
                if need < len(must) or need > len(must) + len(may):
                    return None
                chosen = must + rng.sample(may, need - len(must))
                for s in open_:
                    if s in chosen:
                        self.forbid.setdefault(s, set()).add(key(self.default))
                    elif self.allowed(s, self.default):
                        vals[s] = self.default
                    else:
                        return None
        # Which of the rest set the field.
        set_now = sum(1 for s in vals if key(vals[s]) != key(self.default))
        rest = unassigned()
        need = self.f.sounds - set_now
        must = [s for s in rest if not self.allowed(s, self.default)]
        may = [s for s in rest if s not in must and self.can_differ(s)]
        if need < len(must) or need > len(must) + len(may):
            return None
        chosen = must + rng.sample(may, need - len(must))
        for s in rest:
            if s not in chosen:
                vals[s] = self.default
        if chosen and self.f.rest == 'none':
            return None
        if not self.fill(vals, chosen):
            return None
        return vals

    def can_differ(self, s):
        for g, kind, args in self.rules:
            if kind in ('same', 'within') and s in g.members:
                if key(self.field_values(args[0])[s]) == key(DEFAULTS[args[0]]):
                    return False
        if self.discrete:
            return any(key(v) != key(self.default) for v in self.candidates(s))
        lo, hi = self.interval(s)
        return hi > lo or (hi == lo and key(lo) != key(self.default) and self.allowed(s, lo))

    def fill(self, vals, chosen):
        """Gives the chosen sounds values of their own (a shared pair where the profile has more repeats)."""
        rng = self.rng
        counts = {}
        for v in vals.values():
            counts[key(v)] = counts.get(key(v), 0) + 1
        listed = {key(v) for v, _ in self.f.listed}
        cap = 1
        if self.f.rest == 'more':
            cap = min(c for _, c in self.f.listed)
        sides = self.side_plan(vals, chosen)
        if sides is None:
            return False
        order = list(chosen)
        rng.shuffle(order)
        pair_done = self.f.rest != 'more'
        for s in order:
            v = None
            if not pair_done:
                # Repeat a value that another free sound already holds, if one fits.
                shared = [vals[t] for t in chosen if t in vals and key(vals[t]) not in listed
                          and counts[key(vals[t])] < cap and self.allowed(s, vals[t])
                          and self.side_ok(vals[t], sides.get(s))]
                if shared:
                    v = rng.choice(shared)
                    pair_done = True
            if v is None:
                v = self.draw(s, counts, listed, cap, sides.get(s))
            if v is None:
                return False
            vals[s] = v
            counts[key(v)] = counts.get(key(v), 0) + 1
        return True

    def side_plan(self, vals, chosen):
        """For below/above rules: which chosen sounds go under or over the threshold."""
        plan = {}
        for g, kind, args in self.rules:
            if kind not in ('below', 'above'):
                continue
            x, n = args[0], int(args[1])
            inside = lambda v: v < x if kind == 'below' else v > x
            have = sum(1 for s in g.members if s in vals and s not in chosen and inside(vals[s]))
            mine = [s for s in chosen if s in g.members]
            need = n - have
            if need < 0 or need > len(mine):
                return None
            for s in self.rng.sample(mine, need):
                plan[s] = (kind, x, True)
            for s in mine:
                plan.setdefault(s, (kind, x, False))
        return plan

    @staticmethod
    def side_ok(v, side):
        if side is None:
            return True
        kind, x, inside = side
        hit = v < x if kind == 'below' else v > x
        return hit == inside

    def draw(self, s, counts, listed, cap, side):
        rng = self.rng
        if self.discrete:
            opts = [v for v in self.candidates(s) if key(v) != key(self.default) and key(v) not in listed
                    and counts.get(key(v), 0) < cap and self.side_ok(v, side)]
            return rng.choice(opts) if opts else None
        lo, hi = self.interval(s)
        if side is not None:
            kind, x, inside = side
            if (kind == 'below') == inside:
                hi = min(hi, x)
            else:
                lo = max(lo, x)
        q = 10 ** self.decimals
        for attempt in range(400):
            if s in self.targets:
                # Close to the wanted value, widening the search as values are taken.
                t = min(max(self.targets[s], lo), hi)
                spread = (hi - lo) * 0.002 * (1 + attempt)
                v = f32(round(min(max(rng.uniform(t - spread, t + spread), lo), hi) * q) / q)
            else:
                v = f32(round(rng.uniform(lo, hi) * q) / q)
            if not (lo <= v <= hi) or key(v) == key(self.default) or key(v) in listed:
                continue
            if counts.get(key(v), 0) >= cap or not self.allowed(s, v) or not self.side_ok(v, side):
                continue
            return v
        return None

    def solve(self):
        for _ in range(ATTEMPTS):
            vals = self.attempt()
            if vals is None:
                continue
            if not check_field(self.p, self.name, vals, self.field_values) and self.extra_check(vals):
                return vals
        raise SystemExit('%s: no values found for %s' % (self.p.category, self.name))


def read_list(path):
    lines = open(path).read().split('\n')
    sounds = {}
    for n, line in enumerate(lines):
        m = LINE.match(line)
        if m:
            settings = parse_settings(m.group(6)) if m.group(6) else None
            head = line[:m.start(5)] if m.group(5) else line[:-1]
            sounds[int(m.group(1))] = {'line': n, 'bpm': float(m.group(3)), 'settings': settings, 'head': head}
    return lines, sounds


def read_levels(path):
    levels = {}
    for line in open(path):
        index, rms, volume = line.split()
        levels[int(index)] = (float(rms), float(volume))
    return levels


def volume_targets(profile, levels):
    """The volume at which each voiced sound would play as loud as the median kept sound."""
    kept = sorted(levels[i][0] for i in profile.kept)
    target = kept[len(kept) // 2]
    wanted = {i: levels[i][1] * target / levels[i][0] for i in profile.indices
              if i not in profile.kept and levels[i][0] > 0}
    # A sound that would need more than the loudest volume (or less than the softest) gets one
    # near that end, the more it needs the nearer, instead of all crowding onto the end itself.
    f = profile.field('volume')
    margin = 0.06 * (f.hi - f.lo)
    over = sorted((i for i in wanted if wanted[i] > f.hi), key=lambda i: wanted[i])
    under = sorted((i for i in wanted if wanted[i] < f.lo), key=lambda i: -wanted[i])
    for k, i in enumerate(over):
        wanted[i] = f.hi - margin * (len(over) - k) / len(over)
    for k, i in enumerate(under):
        wanted[i] = f.lo + margin * (len(under) - k) / len(under)
    return wanted


def voice(category, levels=None):
    profile = Profile(os.path.join(ROOT, 'factory', 'profiles', category + '.profile'))
    path = os.path.join(ROOT, 'factory', category + '.txt')
    lines, sounds = read_list(path)
    rng = random.Random('orniva-' + category)
    volume_rng = random.Random('orniva-volume-' + category)
    kept = [i for i in profile.indices if i in profile.kept]
    free = [i for i in profile.indices if i not in profile.kept]
    patches = {i: {} for i in profile.indices}
    for i in kept:
        patches[i] = {n: sounds[i]['settings'].get(n, DEFAULTS[n]) for n in ORDER}
    targets = volume_targets(profile, levels) if levels else {}

    def division_check(vals):
        divs = {i: delay_division(vals[i], sounds[i]['bpm']) for i in profile.indices}
        return not check_field(profile, 'dlytime', divs)

    def field_values(name):
        return {i: patches[i][name] for i in profile.indices}

    for name in ORDER:
        fixed = {i: patches[i][name] for i in kept}
        extra = division_check if name == 'dlysec' else (lambda vals: True)
        # The volume draws from a generator of its own, so that setting it by the levels leaves
        # every other field as it was.
        solver = FieldSolver(profile, name, fixed, free, volume_rng if name == 'volume' else rng, extra,
                             field_values, targets if name == 'volume' else None)
        vals = solver.solve()
        for i in free:
            patches[i][name] = vals[i]
    for i in free:
        n = sounds[i]['line']
        settings = render_settings(dict(patches[i]))
        lines[n] = sounds[i]['head'] + ': ' + settings + '.'
    open(path, 'w').write('\n'.join(lines))


if __name__ == '__main__':
    args = sys.argv[1:]
    levels = None
    if args[:1] == ['--levels']:
        levels = read_levels(args[1])
        args = args[2:]
    for cat in args:
        voice(cat, levels)
