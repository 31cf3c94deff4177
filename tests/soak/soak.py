#!/usr/bin/env python3
"""Soak test of the osprel program on generated models.

Generates small random .crv models (one formula under a quantifier prefix, a
prefix in which a level's situation recurs after some of its values were
tried, or a transition system), computes the exact probability of the
discrete ones per depth by brute-force enumeration, runs osprel on each model
with several option sets (thresholds among them, some close to the exact
value) and checks: exit status 0 and no signal, every printed interval
encloses the exact value, a deepening run agrees with runs that start at the
depth, and a result that does not lie wholly beyond a threshold is exact (up
to the printing's rounding) without --accur, and otherwise at most the
accuracy asked and the printed accuracy wider than the exact value.
Real-valued models are only checked for crashes and for intervals inside
[0, 1].

    python3 tests/soak/soak.py --osprel build/osprel --seed 1 --models 200
    python3 tests/soak/soak.py --osprel build/osprel --family recurring --models 300
    python3 tests/soak/soak.py --osprel build/osprel --smoke     # a short fixed run

Failing models are written to --keep (default: /tmp/osprel-soak) with the
command line and the reason.
"""

import argparse
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

REL_OPS = ["<", "<=", ">", ">=", "=", "!="]
SCALE = 1   # --scale: larger models (more quantifiers, states and combinations)
WIDE = False  # --wide: one-formula models over wide integer ranges
BIN_BOOL = ["and", "or", "xor", "->", "<-", "<->", "nand", "nor", "nxor"]


# ----------------------------------------------------------------------------
# Expressions: each generated node is a pair (crv text, python text).
# The python text evaluates over a dict `v` of variable values.
# ----------------------------------------------------------------------------

class Gen:
    def __init__(self, rng, ints, bools, quants, defines, primed):
        self.rng = rng
        self.ints = ints          # list of (name, lo, hi)
        self.bools = bools        # list of names
        self.quants = quants      # list of names usable in terms
        self.defines = defines    # dict name -> Fraction (integer valued)
        self.primed = primed      # may primed instances be used

    def var_ref(self, name):
        if self.primed and self.rng.random() < 0.5:
            return name + "'", "v[%r]" % (name + "'")
        return name, "v[%r]" % name

    def leaf(self):
        r = self.rng.random()
        choices = []
        if self.ints:
            choices.append("int")
        if self.quants:
            choices.append("quant")
        if self.defines:
            choices.append("define")
        choices.append("const")
        kind = self.rng.choice(choices)
        if self.quants and self.rng.random() < 0.3:
            kind = "quant"   # results that depend on the prefix are the interesting ones
        if kind == "int":
            name = self.rng.choice(self.ints)[0]
            return self.var_ref(name)
        if kind == "quant":
            q = self.rng.choice(self.quants)
            return q, "v[%r]" % q
        if kind == "define":
            d = self.rng.choice(sorted(self.defines))
            return d, "Fraction(%d)" % self.defines[d]
        c = self.rng.randint(-3, 4) if r < 0.8 else self.rng.randint(0, 2)
        if c < 0:
            return "(%d)" % c, "Fraction(%d)" % c
        return str(c), "Fraction(%d)" % c

    def term(self, depth):
        if depth <= 0 or self.rng.random() < 0.3:
            return self.leaf()
        op = self.rng.choice(["+", "-", "*", "+", "-", "*", "^", "min", "max",
                              "abs", "neg"])
        if op in ("+", "-", "*"):
            a, pa = self.term(depth - 1)
            b, pb = self.term(depth - 1)
            return "(%s %s %s)" % (a, op, b), "(%s %s %s)" % (pa, op, pb)
        if op == "^":
            a, pa = self.term(depth - 1)
            e = self.rng.choice([2, 2, 3])
            return "(%s ^ %d)" % (a, e), "(%s ** %d)" % (pa, e)
        if op in ("min", "max"):
            a, pa = self.term(depth - 1)
            b, pb = self.term(depth - 1)
            return "%s(%s, %s)" % (op, a, b), "%s(%s, %s)" % (op, pa, pb)
        if op == "abs":
            a, pa = self.term(depth - 1)
            return "abs(%s)" % a, "abs(%s)" % pa
        a, pa = self.term(depth - 1)
        return "(-%s)" % a, "(-%s)" % pa

    def comparison(self):
        a, pa = self.term(2)
        op = self.rng.choice(REL_OPS)
        if self.rng.random() < 0.6:
            c = self.rng.randint(-3, 5)
            if self.rng.random() < 0.15:
                c2 = Fraction(self.rng.randint(-6, 10), 2)
                txt = str(float(c2)) if c2.denominator != 1 else str(c2.numerator)
                if c2 < 0:
                    txt = "(" + txt + ")" if False else txt
                bc, pbc = txt, "Fraction(%d, %d)" % (c2.numerator, c2.denominator)
                if c2 < 0:
                    bc = "(-%s)" % str(float(-c2))
            else:
                bc, pbc = (str(c) if c >= 0 else "(%d)" % c), "Fraction(%d)" % c
        else:
            bc, pbc = self.term(2)
        pop = {"=": "==", "<>": "!="}.get(op, op)
        return "%s %s %s" % (a, op, bc), "(%s %s %s)" % (pa, pop, pbc)

    def bool_leaf(self):
        r = self.rng.random()
        if self.bools and r < 0.3:
            name = self.rng.choice(self.bools)
            t, p = self.var_ref(name)
            return t, p
        if r < 0.34:
            b = self.rng.random() < 0.5
            return ("true", "True") if b else ("false", "False")
        if self.bools and r < 0.4:
            lits = [self.var_ref(self.rng.choice(self.bools))
                    for _ in range(self.rng.randint(1, 3))]
            op = self.rng.choice(["<=", ">=", "=", "<", ">", "!="])
            c = self.rng.randint(0, 2)
            pop = {"=": "=="}.get(op, op)
            return ("(%s %s %d)" % (" + ".join(t for t, _ in lits), op, c),
                    "((%s) %s %d)" % (" + ".join("int(%s)" % p for _, p in lits), pop, c))
        t, p = self.comparison()
        return "(" + t + ")", p

    def formula(self, depth):
        if depth <= 0 or self.rng.random() < 0.35:
            return self.bool_leaf()
        if self.rng.random() < 0.15:
            a, pa = self.formula(depth - 1)
            return "!(%s)" % a, "(not %s)" % pa
        op = self.rng.choice(BIN_BOOL)
        a, pa = self.formula(depth - 1)
        b, pb = self.formula(depth - 1)
        py = {
            "and": "(%s and %s)", "or": "(%s or %s)", "xor": "(%s != %s)",
            "->": "((not %s) or %s)", "<->": "(%s == %s)",
            "nand": "(not (%s and %s))", "nor": "(not (%s or %s))",
            "nxor": "(%s == %s)",
        }
        if op == "<-":
            return "(%s <- %s)" % (a, b), "((not %s) or %s)" % (pb, pa)
        return "(%s %s %s)" % (a, op, b), py[op] % (pa, pb)


def frac_text(f):
    """A probability as an exact decimal text (denominators 2, 4, 5, 8, 10, 20)."""
    s = "%.6f" % (f.numerator / f.denominator)
    assert Fraction(s) == f, (f, s)
    s = s.rstrip("0")
    if s.endswith("."):
        s += "0"
    return s


DISTRS = [
    [Fraction(1, 2), Fraction(1, 2)],
    [Fraction(1, 4), Fraction(3, 4)],
    [Fraction(1, 5), Fraction(4, 5)],
    [Fraction(1, 10), Fraction(9, 10)],
    [Fraction(1, 5), Fraction(3, 10), Fraction(1, 2)],
    [Fraction(1, 4), Fraction(1, 4), Fraction(1, 2)],
    [Fraction(1, 8), Fraction(3, 8), Fraction(1, 4), Fraction(1, 4)],
    [Fraction(1)],
    [Fraction(0), Fraction(1)],
]
# Distributions whose sums rarely repeat, for thresholds that fall between them.
UNEVEN = [
    [Fraction(1, 16), Fraction(15, 16)],
    [Fraction(19, 20), Fraction(1, 20)],
    [Fraction(7, 16), Fraction(3, 8), Fraction(3, 16)],
    [Fraction(3, 20), Fraction(1, 4), Fraction(3, 5)],
    [Fraction(1, 32), Fraction(3, 16), Fraction(9, 32), Fraction(1, 2)],
]


class Quant:
    def __init__(self, name, kind, values, probs=None):
        self.name = name
        self.kind = kind          # 'E', 'A', 'R'
        self.values = values
        self.probs = probs        # list of (lo, hi) Fractions for 'R'

    def text(self):
        vals = [str(x) if x >= 0 else "-%d" % -x for x in self.values]
        if self.kind in "EA":
            return "  %s. %s {%s}:" % (self.kind, self.name, ", ".join(vals))
        parts = []
        for v, (lo, hi) in zip(vals, self.probs):
            if lo == hi:
                parts.append("%s -> %s" % (v, frac_text(lo)))
            else:
                parts.append("%s -> [%s, %s]" % (v, frac_text(lo), frac_text(hi)))
        return "  R. %s p = [%s]:" % (self.name, ", ".join(parts))


def random_quant(rng, name, allow_interval=True):
    kind = rng.choice("EAR")
    if kind in "EA":
        n = rng.randint(1, 3)
        vals = sorted(rng.sample(range(-2, 4), n))
        return Quant(name, kind, vals)
    d = rng.choice(DISTRS)
    vals = sorted(rng.sample(range(-2, 4), len(d)))
    probs = [(p, p) for p in d]
    if allow_interval and rng.random() < 0.25 and len(d) >= 2:
        i = rng.randrange(len(d))
        j = (i + 1) % len(d)
        # widen value i downward and value j upward, keeping sums around 1
        lo_i = max(Fraction(0), probs[i][0] - Fraction(1, 10))
        hi_j = min(Fraction(1), probs[j][1] + Fraction(1, 10))
        probs[i] = (lo_i, probs[i][1])
        probs[j] = (probs[j][0], hi_j)
    elif allow_interval and rng.random() < 0.05:
        probs[0] = (Fraction(0), Fraction(1))
    return Quant(name, kind, vals, probs)


def combine(q, results):
    """results: list of (lo, hi) per value of q, in value order."""
    if q.kind == "E":
        return (max(r[0] for r in results), max(r[1] for r in results))
    if q.kind == "A":
        return (min(r[0] for r in results), min(r[1] for r in results))
    lo = sum(p[0] * r[0] for p, r in zip(q.probs, results))
    hi = sum(p[1] * r[1] for p, r in zip(q.probs, results))
    return (min(lo, Fraction(1)), min(hi, Fraction(1)))


# ----------------------------------------------------------------------------
# Models
# ----------------------------------------------------------------------------

class Model:
    pass


def declare(rng, nints, nbools, max_states, wide=False):
    while True:
        ints = []
        for i in range(nints):
            lo = rng.randint(-3, 2)
            hi = lo + rng.choice([1, 1, 2, 3, 4])
            if wide:
                lo = rng.randint(-60, 10)
                hi = lo + rng.randint(1, 70)
            ints.append(("x%d" % i, lo, hi))
        bools = ["b%d" % i for i in range(nbools)]
        size = 2 ** nbools
        for _, lo, hi in ints:
            size *= hi - lo + 1
        if size <= max_states:
            return ints, bools


def decl_text(ints, bools, defines, reals=()):
    lines = ["DECL"]
    for d, v in sorted(defines.items()):
        lines.append("  define %s = %s;" % (d, v if v >= 0 else "-%d" % -v))
    for name, lo, hi in ints:
        lines.append("  int [%d, %d] %s;" % (lo, hi, name))
    for name in bools:
        lines.append("  boole %s;" % name)
    for name, lo, hi in reals:
        lines.append("  float [%s, %s] %s;" % (lo, hi, name))
    return lines


def states(ints, bools):
    names = [n for n, _, _ in ints] + list(bools)
    ranges = [range(lo, hi + 1) for _, lo, hi in ints] + [(False, True)] * len(bools)
    return names, [dict(zip(names, vals)) for vals in itertools.product(*ranges)]


def compile_conj(pys):
    src = "lambda v: " + (" and ".join("(%s)" % p for p in pys) if pys else "True")
    return eval(src, {"Fraction": Fraction, "min": min, "max": max, "abs": abs})


def prefix_oracle(quants, f, ints, bools):
    """The exact value of a one-formula model: the prefix over its values,
    and some state of the problem variables satisfying f."""
    _, sts = states(ints, bools)

    def rec(i, env):
        if i == len(quants):
            for s in sts:
                v = dict(env)
                v.update(s)
                if f(v):
                    return (Fraction(1), Fraction(1))
            return (Fraction(0), Fraction(0))
        q = quants[i]
        res = []
        for val in q.values:
            env[q.name] = val
            res.append(rec(i + 1, env))
        del env[q.name]
        return combine(q, res)

    return rec(0, {})


def one_part_model(rng):
    if WIDE:
        ints, bools = declare(rng, rng.randint(1, 2), rng.randint(0, 1), 6000, True)
    else:
        ints, bools = declare(rng, rng.randint(0, 3), rng.randint(0, 2), 60 * SCALE)
    defines = {}
    if rng.random() < 0.3:
        defines["c0"] = rng.randint(-2, 3)
    quants = [random_quant(rng, "q%d" % i) for i in range(rng.randint(0, 2 + SCALE))]
    g = Gen(rng, ints, bools, [q.name for q in quants], defines, False)
    cons = []
    for _ in range(rng.randint(1, 3)):
        a, pa = g.formula(rng.randint(0, 2))
        if rng.random() < 0.5:
            b, pb = g.formula(rng.randint(0, 2))
            a, pa = "(%s) or (%s)" % (a, b), "(%s or %s)" % (pa, pb)
        cons.append((a, pa))
    if quants and ints and rng.random() < 0.6:
        name, lo, hi = rng.choice(ints)
        q = rng.choice(quants).name
        op = rng.choice([">=", "<=", "=", "!="])
        cons.append(("%s %s %s" % (name, op, q),
                     "(v[%r] %s v[%r])" % (name, {"=": "=="}.get(op, op), q)))
    if rng.random() < 0.05:
        cons.append(("true", "True"))
    return prefix_model(decl_text(ints, bools, defines), quants, cons, ints, bools)


def prefix_model(lines, quants, cons, ints, bools):
    """The model of a quantifier prefix over the constraints cons (pairs of
    model text and oracle text), after the declaration lines, with its
    exact value."""
    if quants:
        lines.append("PREFIX")
        lines += [q.text() for q in quants]
    lines.append("EXPR")
    lines += ["  %s;" % t for t, _ in cons]
    m = Model()
    m.text = "\n".join(lines) + "\n"
    m.parts = 1
    m.exact = True
    value = prefix_oracle(quants, compile_conj([p for _, p in cons]), ints, bools)
    m.oracle = lambda k: value
    m.int_vars = [n for n, _, _ in ints]
    m.ranges = {n: (lo, hi) for n, lo, hi in ints}
    return m


def recurring_model(rng):
    """A prefix in which a level's situation recurs after some of its values
    were tried: an earlier value removes values of a later variable (an
    implication, or a sum that excludes one combination), so that the later
    level is entered once with fewer values and elsewhere reaches the same
    remaining values by trying the others first.  Randomized levels sit
    below existential and universal ones, whose branches hand them
    thresholds; the probabilities are uneven, so that sums land near them."""
    n = rng.randint(3, 4 + SCALE)
    n_random = rng.randint(1, 2)
    # Randomized levels on top instead, where backjumping over their values
    # meets the budget of an accuracy.
    random_first = rng.random() < 0.3
    quants = []
    for i in range(n):
        if random_first:
            kind = "R" if i < n - 1 else rng.choice("EA")
        elif i >= n - n_random:
            kind = "R"
        else:
            kind = rng.choice("EAER")
        size = rng.randint(2 if random_first else 3, 4) if kind == "R" else rng.randint(2, 3)
        vals = sorted(rng.sample(range(0, 4), size))
        if kind == "R":
            d = rng.choice([x for x in UNEVEN + UNEVEN + DISTRS if len(x) == size])
            d = rng.sample(d, len(d))
            quants.append(Quant("q%d" % i, kind, vals, [(p, p) for p in d]))
        else:
            quants.append(Quant("q%d" % i, kind, vals))
    ints = [("x0", 0, rng.randint(1, 3))] if rng.random() < 0.3 else []
    last = quants[-1]
    # A sum over the last variable and earlier ones that excludes one
    # combination: each earlier choice removes a different value of the last.
    names = [last.name] + rng.sample([q.name for q in quants[:-1]], rng.randint(1, min(2, n - 1)))
    k = sum(rng.choice(q.values) for q in quants if q.name in names)
    cons = [("%s != %d" % (" + ".join(names), k), "(%s != %d)" % (" + ".join("v[%r]" % x for x in names), k))]
    if random_first:
        # satisfied by a value of the top level alone, or by the last
        # variable: backjumping then skips values of the levels between
        c, d = rng.choice(quants[0].values[1:]), rng.choice(last.values[1:])
        cons = [("%s >= %d or %s >= %d" % (quants[0].name, c, last.name, d),
                 "(v[%r] >= %d or v[%r] >= %d)" % (quants[0].name, c, last.name, d))]
    for _ in range(rng.randint(1, 3)):
        i, j = sorted(rng.sample(range(n), 2))
        a, b = quants[i], quants[j]
        r = rng.random()
        if r < 0.3:
            c, d = rng.choice(a.values), rng.choice(b.values)
            op = rng.choice([">=", "<=", "!="])
            cons.append(("%s = %d -> %s %s %d" % (a.name, c, b.name, op, d),
                         "(v[%r] != %d or v[%r] %s %d)" % (a.name, c, b.name, op, d)))
        elif r < 0.5:
            names = rng.sample([q.name for q in quants], min(n, rng.randint(2, 3)))
            k = sum(rng.choice(q.values) for q in quants if q.name in names)
            cons.append(("%s != %d" % (" + ".join(names), k),
                         "(%s != %d)" % (" + ".join("v[%r]" % x for x in names), k)))
        elif r < 0.7:
            c, d = rng.choice(a.values), rng.choice(b.values)
            cons.append(("%s >= %d or %s >= %d" % (a.name, c, b.name, d),
                         "(v[%r] >= %d or v[%r] >= %d)" % (a.name, c, b.name, d)))
        elif r < 0.85 and ints:
            op = rng.choice([">=", "<=", "="])
            d = rng.choice(b.values)
            cons.append(("x0 %s %s or %s >= %d" % (op, a.name, b.name, d),
                         "(v['x0'] %s v[%r] or v[%r] >= %d)" % ({"=": "=="}.get(op, op), a.name, b.name, d)))
        else:
            c = rng.choice(b.values[1:])
            cons.append(("%s >= %d" % (b.name, c), "(v[%r] >= %d)" % (b.name, c)))
    m = prefix_model(decl_text(ints, [], {}), quants, cons, ints, [])
    m.recurring = True
    return m


def three_part_model(rng):
    ints, bools = declare(rng, rng.randint(1, 3), rng.randint(0, 2), 48 * SCALE)
    defines = {}
    if rng.random() < 0.3:
        defines["c0"] = rng.randint(-2, 3)
    quants = [random_quant(rng, "d%d" % i) for i in range(rng.randint(0, 1 + SCALE))]
    while quants and quants[0].kind != "R" and rng.random() < 0.7:
        quants[0] = random_quant(rng, "d0")
    combos = 1
    for q in quants:
        combos *= len(q.values)
    while combos > 6 * SCALE:
        quants.pop()
        combos = 1
        for q in quants:
            combos *= len(q.values)
    g0 = Gen(rng, ints, bools, [], defines, False)
    gt = Gen(rng, ints, bools, [q.name for q in quants], defines, True)
    init = []
    for name, lo, hi in ints:
        if rng.random() < 0.7:
            c = rng.randint(lo, hi)
            init.append(("%s = %s" % (name, c if c >= 0 else "(%d)" % c), "(v[%r] == %d)" % (name, c)))
    for name in bools:
        if rng.random() < 0.6:
            if rng.random() < 0.5:
                init.append(("!%s" % name, "(not v[%r])" % name))
            else:
                init.append((name, "v[%r]" % name))
    if rng.random() < 0.3 or not init:
        init.append(g0.formula(1))
    trans = []
    for name, lo, hi in ints:
        r = rng.random()
        if r < 0.65:
            # a clamped update stays inside the range
            t, p = gt.term(1)
            if quants and rng.random() < 0.5:
                t, p = quants[0].name, "v[%r]" % quants[0].name
            trans.append(("%s' = min(%d, max(%s, %s + %s))" % (name, hi, lo if lo >= 0 else "(%d)" % lo, name, t),
                          "(v[%r] == min(%d, max(%d, v[%r] + %s)))" % (name + "'", hi, lo, name, p)))
        elif r < 0.75:
            t, p = gt.term(2)
            trans.append(("%s' = %s" % (name, t), "(v[%r] == %s)" % (name + "'", p)))
        elif r < 0.9:
            t, p = gt.term(1)
            t2, p2 = gt.formula(1)
            trans.append(("(%s) -> %s' = %s" % (t2, name, t),
                          "((not %s) or v[%r] == %s)" % (p2, name + "'", p)))
    for name in bools:
        r = rng.random()
        if r < 0.6:
            t, p = gt.formula(1)
            trans.append(("%s' <-> %s" % (name, t), "(v[%r] == %s)" % (name + "'", p)))
    if rng.random() < 0.3:
        a, pa = gt.formula(2)
        b, pb = gt.formula(1)
        trans.append(("(%s) or (%s)" % (a, b), "(%s or %s)" % (pa, pb)))
    if not trans:
        trans.append(("true", "True"))
    target = [g0.formula(rng.randint(0, 2)) for _ in range(rng.randint(1, 2))]
    if rng.random() < 0.5:
        name, lo, hi = rng.choice(ints)
        c = rng.randint(lo, hi)
        op = rng.choice([">=", "<=", "=", "!="])
        target = [("%s %s %s" % (name, op, c if c >= 0 else "(%d)" % c),
                   "(v[%r] %s %d)" % (name, {"=": "=="}.get(op, op), c))]
    lines = decl_text(ints, bools, defines)
    lines.append("INIT")
    lines += ["  %s;" % t for t, _ in init]
    if quants:
        lines.append("DISTR")
        lines += [q.text() for q in quants]
    lines.append("TRANS")
    lines += ["  %s;" % t for t, _ in trans]
    lines.append("TARGET")
    lines += ["  %s;" % t for t, _ in target]
    m = Model()
    m.text = "\n".join(lines) + "\n"
    m.parts = 3
    m.exact = True
    m.int_vars = [n for n, _, _ in ints]
    m.ranges = {n: (lo, hi) for n, lo, hi in ints}

    names, sts = states(ints, bools)
    fi = compile_conj([p for _, p in init])
    ft = compile_conj([p for _, p in trans])
    fg = compile_conj([p for _, p in target])
    init_set = frozenset(i for i, s in enumerate(sts) if fi(s))
    target_set = frozenset(i for i, s in enumerate(sts) if fg(s))
    qcombos = list(itertools.product(*[q.values for q in quants]))
    post = {}
    for qc in qcombos:
        succ = []
        for s in sts:
            row = []
            for j, s2 in enumerate(sts):
                v = dict(s)
                for n in names:
                    v[n + "'"] = s2[n]
                for q, val in zip(quants, qc):
                    v[q.name] = val
                if ft(v):
                    row.append(j)
            succ.append(frozenset(row))
        post[qc] = succ
    memo = {}

    def step(reach, qc):
        out = set()
        for i in reach:
            out |= post[qc][i]
        return frozenset(out)

    def rec(k, reach):
        key = (k, reach)
        if key in memo:
            return memo[key]
        if not reach:
            res = (Fraction(0), Fraction(0))
        elif k == 0:
            res = (Fraction(1), Fraction(1)) if reach & target_set else (Fraction(0), Fraction(0))
        else:
            res = qrec(0, (), k, reach)
        memo[key] = res
        return res

    def qrec(i, chosen, k, reach):
        if i == len(quants):
            return rec(k - 1, step(reach, chosen))
        q = quants[i]
        return combine(q, [qrec(i + 1, chosen + (val,), k, reach) for val in q.values])

    m.oracle = lambda k: rec(k, init_set)
    return m


REAL_FUNS = ["sin", "cos", "exp", "nrt", "abs", "min", "max", "^"]


def real_model(rng):
    """A nonlinear real model; only crashes and interval sanity are checked."""
    reals = []
    for i in range(rng.randint(1, 3)):
        lo = rng.choice(["-2", "-1", "0", "0.5", "1"])
        hi = str(float(lo) + rng.choice([0.5, 1, 2, 3]))
        reals.append(("r%d" % i, lo, hi))
    ints, bools = declare(rng, rng.randint(0, 1), rng.randint(0, 1), 10)

    def rterm(depth, primed):
        if depth <= 0 or rng.random() < 0.3:
            c = rng.random()
            if c < 0.6:
                n = rng.choice(reals)[0]
                if primed and rng.random() < 0.4:
                    n += "'"
                return n
            if c < 0.75 and ints:
                return ints[0][0]
            return rng.choice(["0.5", "1", "2", "0.1", "(-1)", "3.25"])
        op = rng.choice(["+", "-", "*", "sin", "cos", "exp", "nrt", "abs", "min", "max", "^", "+"])
        if op in "+-*":
            return "(%s %s %s)" % (rterm(depth - 1, primed), op, rterm(depth - 1, primed))
        if op == "^":
            return "(%s ^ %d)" % (rterm(depth - 1, primed), rng.choice([2, 3]))
        if op == "nrt":
            # an even root only of a term that cannot be negative
            return "nrt(abs(%s) + 0.5, %d)" % (rterm(depth - 1, primed), rng.choice([2, 3]))
        if op in ("min", "max"):
            return "%s(%s, %s)" % (op, rterm(depth - 1, primed), rterm(depth - 1, primed))
        return "%s(%s)" % (op, rterm(depth - 1, primed))

    def rformula(depth, primed):
        if depth <= 0 or rng.random() < 0.4:
            if bools and rng.random() < 0.2:
                return bools[0] + ("'" if primed and rng.random() < 0.5 else "")
            return "%s %s %s" % (rterm(2, primed), rng.choice(["<", "<=", ">", ">=", "="]),
                                 rng.choice(["0", "0.5", "1", "-0.25", rterm(1, primed)]))
        op = rng.choice(["and", "or", "->", "<->", "xor"])
        return "(%s) %s (%s)" % (rformula(depth - 1, primed), op, rformula(depth - 1, primed))

    lines = decl_text(ints, bools, {}, reals)
    m = Model()
    m.exact = False
    m.int_vars = []
    if rng.random() < 0.5:
        quants = [random_quant(rng, "q%d" % i) for i in range(rng.randint(0, 2))]
        if quants:
            lines.append("PREFIX")
            lines += [q.text() for q in quants]
        lines.append("EXPR")
        for _ in range(rng.randint(1, 3)):
            f = rformula(2, False)
            if quants and rng.random() < 0.6:
                f = "(%s) or %s >= %s" % (f, reals[0][0], quants[0].name)
            lines.append("  %s;" % f)
        m.parts = 1
    else:
        lines.append("INIT")
        lines.append("  %s = %s;" % (reals[0][0], reals[0][1]))
        quants = [random_quant(rng, "d0")] if rng.random() < 0.6 else []
        if quants:
            lines.append("DISTR")
            lines.append(quants[0].text())
        lines.append("TRANS")
        r0 = reals[0][0]
        if quants:
            lines.append("  %s' = %s + 0.25 * d0;" % (r0, rterm(1, False)))
        else:
            lines.append("  %s' = %s;" % (r0, rterm(2, False)))
        if rng.random() < 0.5:
            lines.append("  %s;" % rformula(1, True))
        lines.append("TARGET")
        lines.append("  %s;" % rformula(1, False))
        m.parts = 3
    m.text = "\n".join(lines) + "\n"
    return m


# ----------------------------------------------------------------------------
# Mutated models: each must end with a result or a message and a status.
# ----------------------------------------------------------------------------

MUTANT_TOKENS = ["x0", "x0'", "b0", "q0", "d0", "c0", "0", "-1", "2147483647", "-2147483648",
                 "99999999999", "0.5", "1e308", "(", ")", "[", "]", "{", "}", ";", ":", ",",
                 "+", "*", "^", "-", "/", "=", "<=", "->", "!", "and", "min(", "nrt(", "ln(",
                 "true", "false", "int", "float", "boole", "define", "E.", "A.", "R.", "p",
                 "INIT", "TRANS", "TARGET", "DISTR", "PREFIX", "EXPR", "inf", "-inf", "0.0",
                 "x0 ^ 31", "x0 ^ -1", "abs(", "[0.5, 0.25]", "-> 0.0"]


def mutate(rng, text):
    toks = re.findall(r"\s+|[A-Za-z_][A-Za-z0-9_]*'?\.?|\d+(?:\.\d+)?|->|<->|<=|>=|!=|.", text)
    for _ in range(rng.randint(1, 3)):
        i = rng.randrange(len(toks))
        r = rng.random()
        if r < 0.35:
            toks[i] = rng.choice(MUTANT_TOKENS)
        elif r < 0.55:
            del toks[i]
        elif r < 0.8:
            toks.insert(i, " " + rng.choice(MUTANT_TOKENS) + " ")
        else:
            j = rng.randrange(len(toks))
            toks[i], toks[j] = toks[j], toks[i]
    return "".join(toks)


# ----------------------------------------------------------------------------
# Running
# ----------------------------------------------------------------------------

OPTION_SETS = [
    [],
    ["--no-sdb"],
    ["--pr-cach"],
    ["--sol-cach"],
    ["--heu=vsids"],
    ["--heu=bmc-bwd"],
    ["--heu=disc-fst"],
    ["--heu-quant=natural"],
    ["--heu-quant=miss-lt"],
    ["--no-pur-quant"],
    ["--strongsat"],
    ["--pr-cach", "--sol-cach", "--no-sdb"],
    ["--heu=vsids", "--heu-quant=miss-lt", "--pr-cach"],
    ["--heu=int-fst", "--heu=b-lst"],
    ["--heu=dominant"],
    ["--no-appr-sol"],
    ["--pdpos=1"],
    ["--pdpos=0", "--no-sdb"],
    ["--heu=bmc-fwd", "--heu-quant=random"],
]
THRESHOLD_SETS = [
    ["--lt=0.3"],
    ["--ut=0.6"],
    ["--lt=0.2", "--ut=0.7"],
    ["--accur=0.1"],
    ["--accur=0.1", "--pr-cach"],
    ["--accur=0.1", "--no-pur-quant"],
    ["--accur=0.15", "--no-pur-quant", "--pr-cach"],
    ["--accur=0.05", "--pr-cach", "--heu-quant=natural"],
    ["--accur=0.2", "--pr-cach", "--no-sdb"],
    ["--accur=0.3", "--pr-cach", "--sol-cach"],
    ["--lt=0.5", "--ut=0.5", "--sol-cach"],
]

# Options beside the probability cache for thresholds close to the value:
# groups of alternatives, at most one of each group in a run.
CLOSE_EXTRAS = [
    [["--accur=0.05"], ["--accur=0.1"], ["--accur=0.2"]],
    [["--no-sdb"], ["--no-pur-quant"]],
    [["--heu-quant=natural"], ["--heu-quant=miss-lt"]],
    [["--sol-cach"]],
]

RE_K = re.compile(r"^\s+k = (\d+)\s*$")
RE_EXP = re.compile(r"^Conditional expectation\s+: \[([^,\]]+),([^\]]+)\]", re.M)
RE_STAT = re.compile(r"^Probability of satisfaction in\s+: \[([^,\]]+),([^\]]+)\]")
RE_ACCURACY = re.compile(r"^Accuracy of result\s+: (\S+)$", re.M)


RE_LEAVES = re.compile(r"^SAT / UNKNOWN\s+: .*\((\d+) / (\d+)\)$")


def parse_blocks(out):
    """Depth -> (printed accuracy, undecided leaves) of each solve."""
    res = {}
    k = None
    for line in out.splitlines():
        mk = RE_K.match(line)
        if mk:
            k = int(mk.group(1))
            continue
        ml = RE_LEAVES.match(line)
        if ml and k is not None:
            leaves = int(ml.group(2))
            res[k] = (None, leaves)
        ma = RE_ACCURACY.match(line)
        if ma and k is not None:
            res[k] = (Fraction(ma.group(1)), res.get(k, (None, 0))[1])
    return res


def decimal_text(f):
    """A fraction in [0, 1] as a decimal text: exact where it has a short
    decimal form, else rounded to 30 places."""
    s = "%d." % (f.numerator // f.denominator)
    r = f - f.numerator // f.denominator
    for _ in range(30):
        if r == 0:
            break
        r *= 10
        s += str(r.numerator // r.denominator)
        r -= r.numerator // r.denominator
    return s.rstrip(".") if s.endswith(".") else s


def option_value(opts, name, default):
    vals = [o.split("=", 1)[1] for o in opts if o.startswith(name + "=")]
    return vals[-1] if vals else default


def parse_results(out):
    """Depth -> (lo, hi) Fractions from the statistics line of each solve."""
    res = {}
    k = None
    for line in out.splitlines():
        mk = RE_K.match(line)
        if mk:
            k = int(mk.group(1))
            continue
        ms = RE_STAT.match(line)
        if ms and k is not None:
            res[k] = (Fraction(ms.group(1)), Fraction(ms.group(2)))
            k = None
    return res


class Runner:
    def __init__(self, args):
        self.args = args
        self.stats = {"models": 0, "exact_models": 0, "real_models": 0, "runs": 0,
                      "timeouts": 0, "faults": 0, "fractional": 0,
                      "mutants": 0, "widths": 0, "verdicts": 0, "undecided": 0, "close": 0,
                      "recurring": 0, "expectations": 0}
        self.option_sets = set()
        self.faults = []
        os.makedirs(args.keep, exist_ok=True)

    def run(self, path, opts):
        cmd = [self.args.osprel, "--i", path] + opts
        self.stats["runs"] += 1
        self.option_sets.add(" ".join(opts))
        try:
            p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=self.args.timeout)
        except subprocess.TimeoutExpired:
            self.stats["timeouts"] += 1
            return None
        return p

    def fault(self, model, opts, why, out=""):
        self.stats["faults"] += 1
        idx = len(self.faults)
        base = os.path.join(self.args.keep, "fault%03d" % idx)
        with open(base + ".crv", "w") as f:
            f.write(model.text)
        with open(base + ".txt", "w") as f:
            f.write("osprel --i %s.crv %s\n%s\n\n%s" % (base, " ".join(opts), why, out[-3000:]))
        self.faults.append((base, " ".join(opts), why))
        if not self.args.quiet:
            print("FAULT %s: %s [%s]" % (base, why, " ".join(opts)), flush=True)

    def check_run(self, model, path, opts, exact_by_depth, sound_check):
        p = self.run(path, opts)
        if p is None:
            return None
        out = p.stdout.decode(errors="replace")
        err = p.stderr.decode(errors="replace")
        if p.returncode != 0:
            self.fault(model, opts, "exit status %d; stderr: %s" % (p.returncode, err.strip()[-500:]), out)
            return None
        res = parse_results(out)
        if not res:
            self.fault(model, opts, "no result printed", out)
            return None
        required = Fraction(option_value(opts, "--accur", "0"))
        for acc in RE_ACCURACY.findall(out):
            if Fraction(acc) > required:
                self.fault(model, opts, "accuracy %s above the required %s" % (acc, required), out)
                return None
        blocks = parse_blocks(out)
        lt = Fraction(option_value(opts, "--lt", "0"))
        ut = Fraction(option_value(opts, "--ut", "1"))
        # Each end is printed rounded outward to --pdpos places.
        slack = 2 * Fraction(1, 10 ** int(option_value(opts, "--pdpos", "8"))) + Fraction(1, 10 ** 12)
        for k, (lo, hi) in res.items():
            if not (0 <= lo <= hi <= 1):
                self.fault(model, opts, "interval [%s,%s] at k=%d not inside [0,1]" % (lo, hi, k), out)
                return None
            if sound_check and exact_by_depth is not None and k in exact_by_depth:
                elo, ehi = exact_by_depth[k]
                if lo > elo or hi < ehi:
                    self.fault(model, opts, "interval [%s,%s] at k=%d misses exact [%s,%s]"
                               % (lo, hi, k, elo, ehi), out)
                    return None
                # A result wholly beyond a threshold is a verdict and may be
                # wide; any other is exact up to the accuracy asked, and its
                # printed accuracy covers what its width shows beyond the
                # exact interval (wide where probabilities are intervals).
                if hi + slack < lt or lo - slack > ut:
                    self.stats["verdicts"] += 1
                    continue
                accuracy, undecided = blocks.get(k, (None, 0))
                if undecided and "--no-appr-sol" in opts:
                    # boxes left undecided count [0, 1] each
                    self.stats["undecided"] += 1
                    continue
                excess = (hi - lo) - (ehi - elo)
                if excess > required + slack:
                    self.fault(model, opts, "interval [%s,%s] at k=%d, exact [%s,%s]: %s wider than the accuracy"
                               " asked" % (lo, hi, k, elo, ehi, float(excess)), out)
                    return None
                if accuracy is not None and excess > accuracy + slack:
                    self.fault(model, opts, "interval [%s,%s] at k=%d, exact [%s,%s]: %s wider than the printed"
                               " accuracy %s" % (lo, hi, k, elo, ehi, float(excess), accuracy), out)
                    return None
                self.stats["widths"] += 1
        return res

    def check_close_thresholds(self, model, path, exact, rng):
        """Thresholds at, just below and just above the exact value, with the
        probability cache: the levels below are then cut against thresholds
        the values of their siblings move, and a cached result must decide
        its level only where the search would."""
        if model.parts == 3:
            k = rng.randint(0, self.args.max_depth)
            depth_opts = ["--start-depth=%d" % k, "--max-depth=%d" % k]
        else:
            k, depth_opts = 0, []
        elo, ehi = exact[k]
        for _ in range(2):
            d = rng.choice([Fraction(0), Fraction(1, 1000), Fraction(1, 64), Fraction(1, 10)])
            v = rng.choice([elo, ehi]) + rng.choice([-d, d])
            v = min(Fraction(1), max(Fraction(0), v))
            w = min(Fraction(1), max(v, rng.choice([elo, ehi]) + rng.choice([Fraction(0), d])))
            th = rng.choice([["--lt=" + decimal_text(v)], ["--ut=" + decimal_text(v)],
                             ["--lt=" + decimal_text(v), "--ut=" + decimal_text(w)]])
            extra = [rng.choice(g) for g in rng.sample(CLOSE_EXTRAS, rng.randint(0, 3))]
            opts = ["--pr-cach"] + th + [o for e in extra for o in e]
            self.stats["close"] += 1
            self.check_run(model, path, opts + depth_opts, exact, True)

    def check_mutant(self, model, rng):
        mutant = Model()
        mutant.text = mutate(rng, model.text)
        fd, path = tempfile.mkstemp(suffix=".crv", dir=self.args.keep)
        with os.fdopen(fd, "w") as f:
            f.write(mutant.text)
        try:
            self.stats["mutants"] += 1
            opts = ["--max-depth=2"]
            p = self.run(path, opts)
            if p is None:
                return
            out = p.stdout.decode(errors="replace")
            err = p.stderr.decode(errors="replace")
            if p.returncode < 0 or p.returncode not in (0, 1, 2, 255):
                self.fault(mutant, opts, "mutant: exit status %d; stderr: %s"
                           % (p.returncode, err.strip()[-500:]), out)
            elif p.returncode != 0 and not err.strip() and not out.replace("This is Osprel 1.0.", "").strip():
                self.fault(mutant, opts, "mutant: status %d without a message" % p.returncode, out)
            elif p.returncode == 0:
                for lo, hi in parse_results(out).values():
                    if not (0 <= lo <= hi <= 1):
                        self.fault(mutant, opts, "mutant: interval [%s,%s] not inside [0,1]" % (lo, hi), out)
        finally:
            os.unlink(path)

    def soak_model(self, model, rng):
        self.stats["models"] += 1
        self.stats["exact_models" if model.exact else "real_models"] += 1
        fd, path = tempfile.mkstemp(suffix=".crv", dir=self.args.keep)
        with os.fdopen(fd, "w") as f:
            f.write(model.text)
        try:
            maxd = self.args.max_depth if model.parts == 3 else 0
            exact = None
            if model.exact:
                exact = {k: model.oracle(k) for k in range(maxd + 1)}
                if any(0 < lo < 1 or 0 < hi < 1 for lo, hi in exact.values()):
                    self.stats["fractional"] += 1
            depth_opts = ["--max-depth=%d" % maxd, "--dont-stop"] if model.parts == 3 else []
            sets = rng.sample(OPTION_SETS, min(len(OPTION_SETS), self.args.options_per_model))
            if [] not in sets:
                sets.insert(0, [])
            if model.exact and ["--pr-cach"] not in sets:
                # every discrete model also runs with the probability cache
                sets.append(["--pr-cach"])
            base = None
            for opts in sets:
                res = self.check_run(model, path, opts + depth_opts, exact, True)
                if opts == [] and res is not None:
                    base = res
            for opts in rng.sample(THRESHOLD_SETS, 2):
                self.check_run(model, path, opts + depth_opts, exact, True)
            if model.exact:
                self.check_close_thresholds(model, path, exact, rng)
            if getattr(model, "recurring", False):
                # an accuracy without purification: levels are left to the
                # search, which cuts branches against the budget and
                # backjumps over the values of randomized levels
                acc = ["--accur=%s" % rng.choice(["0.05", "0.1", "0.2"]), "--no-pur-quant"]
                for cache in ([], ["--pr-cach"]):
                    self.check_run(model, path, acc + cache, exact, True)
            if model.parts == 3:
                # one depth alone must give what the deepening run gave there
                k = rng.randint(0, maxd)
                res = self.check_run(model, path, ["--start-depth=%d" % k, "--max-depth=%d" % k],
                                     exact, True)
                if model.exact and base is not None and res is not None and k in res and k in base:
                    if res[k] != base[k]:
                        self.fault(model, ["--start-depth=%d" % k, "--max-depth=%d" % k],
                                   "start-depth run gives [%s,%s], deepening run [%s,%s] at k=%d"
                                   % (res[k] + base[k] + (k,)))
            for _ in range(self.args.mutants):
                self.check_mutant(model, rng)
            if model.parts == 3 and maxd >= 2:
                # deepening from a later start
                s0 = rng.randint(1, maxd - 1)
                opts = ["--start-depth=%d" % s0, "--max-depth=%d" % maxd, "--dont-stop"]
                self.check_run(model, path, opts + rng.choice(OPTION_SETS), exact, True)
                if model.exact:
                    self.check_run(model, path, opts + ["--pr-cach"], exact, True)
            if model.int_vars and rng.random() < 0.3:
                var = rng.choice(model.int_vars)
                p = self.run(path, ["--cond-exp=%s" % var] + depth_opts)
                if p is not None and (p.returncode < 0 or p.returncode not in (0, 1)):
                    self.fault(model, ["--cond-exp=%s" % var] + depth_opts,
                               "exit status %d; stderr: %s" % (p.returncode, p.stderr.decode(errors="replace")[-500:]),
                               p.stdout.decode(errors="replace"))
                elif p is not None and p.returncode == 1 and not p.stderr.strip():
                    self.fault(model, ["--cond-exp=%s" % var], "status 1 without a message")
                elif p is not None and p.returncode == 0 and "-> [" not in model.text:
                    # (with probability intervals whose upper ends add up to
                    # more than 1 the upper end may exceed the range)
                    lo_v, hi_v = model.ranges[var]
                    for ms in RE_EXP.finditer(p.stdout.decode(errors="replace")):
                        self.stats["expectations"] += 1
                        lo, hi = Fraction(ms.group(1)), Fraction(ms.group(2))
                        slack = Fraction(1, 10 ** 8)   # outward printing to 8 decimals
                        if not (lo_v - slack <= lo <= hi <= hi_v + slack):
                            self.fault(model, ["--cond-exp=%s" % var] + depth_opts,
                                       "expectation [%s,%s] outside the range [%d,%d] of %s"
                                       % (lo, hi, lo_v, hi_v, var), p.stdout.decode(errors="replace"))
                            break
        finally:
            os.unlink(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--osprel", default="build/osprel")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--models", type=int, default=100)
    ap.add_argument("--max-depth", type=int, default=3)
    ap.add_argument("--options-per-model", type=int, default=5)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--keep", default=os.path.join(tempfile.gettempdir(), "osprel-soak"))
    ap.add_argument("--smoke", action="store_true", help="a short fixed-seed run")
    ap.add_argument("--quiet", action="store_true")
    ap.add_argument("--real-share", type=float, default=0.15)
    ap.add_argument("--wide", action="store_true", help="wide integer ranges")
    ap.add_argument("--scale", type=int, default=1, help="larger models")
    ap.add_argument("--mutants", type=int, default=2, help="mutated models per model")
    ap.add_argument("--family", choices=["all", "one", "recurring", "three", "real"], default="all",
                    help="generate models of one family only")
    args = ap.parse_args()
    if args.smoke:
        args.models = 25
        args.options_per_model = 3
        args.max_depth = 2
        args.seed = 20261214
    global SCALE
    SCALE = args.scale
    global WIDE
    WIDE = args.wide
    rng = random.Random(args.seed)
    runner = Runner(args)
    start = time.time()
    for i in range(args.models):
        r = rng.random()
        if args.family != "all":
            r = {"real": -1.0, "one": 0.3, "recurring": 0.5, "three": 0.9}[args.family]
        if r < args.real_share:
            model = real_model(rng)
        elif r < 0.35:
            model = one_part_model(rng)
        elif r < 0.55:
            model = recurring_model(rng)
            runner.stats["recurring"] += 1
        else:
            model = three_part_model(rng)
        runner.soak_model(model, rng)
    s = runner.stats
    print("soak: %d models (%d exact, %d of them with a fractional value, %d with recurring situations, %d real), "
          "%d runs (%d on mutants, %d with thresholds close to the value), %d option sets, %d timeouts, "
          "%d widths checked, %d verdicts against a threshold, %d left undecided, %d expectations, %d faults, %.1f s"
          % (s["models"], s["exact_models"], s["fractional"], s["recurring"], s["real_models"], s["runs"],
             s["mutants"], s["close"], len(runner.option_sets), s["timeouts"], s["widths"], s["verdicts"],
             s["undecided"], s["expectations"], s["faults"], time.time() - start))
    for base, opts, why in runner.faults:
        print("  %s.crv [%s]: %s" % (base, opts, why))
    return 1 if runner.faults else 0


if __name__ == "__main__":
    sys.exit(main())
