#!/usr/bin/env python3
"""Random models of roots nested in each other, against exact answers.

Each model draws q uniformly from -2..2 and asks for the probability that one
random term built from nested roots, sums, products, powers, min and
cancelling summands stays below a constant.  An even root of a negative value
fails the whole formula, wherever the root stands, also where a rewrite
would drop it (t * 0, t^0, t - t).  The exact answer is counted over the five
values of q in floating point; models where the term comes within 1e-6 of
the constant are skipped.  A fault is an interval that misses the answer, one
that is no point (every branch is decided), or an abnormal end.

    python3 tests/soak/nested_roots.py --osprel build/osprel --seed 1 --models 400
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

VALUES = [-2, -1, 0, 1, 2]


class Undefined(Exception):
    pass


def even_root(a, n):
    if a < 0:
        raise Undefined()
    return a ** (1.0 / n)


def leaf(rng):
    text = rng.choice(["q", "q", "1", "2", "(q + 3)"])
    return text, lambda q: float(eval(text.replace("q", "(%d)" % q)))


def term(rng, depth):
    """A term as model text and as a function of q."""
    if depth == 0 or rng.random() < 0.15:
        return leaf(rng)
    t, f = term(rng, depth - 1)
    kind = rng.choice(["root2", "root3", "root4", "plus", "times0", "timeszero", "pow0", "min", "shift",
                       "neg", "cancel", "abs", "square", "beside", "beside2", "cancelroot"])
    if kind in ("root2", "root4"):
        n = 2 if kind == "root2" else 4
        return "nrt(%s, %d)" % (t, n), lambda q: even_root(f(q), n)
    if kind == "root3":
        return "nrt(%s, 3)" % t, lambda q: math.copysign(abs(f(q)) ** (1.0 / 3), f(q))
    if kind == "plus":
        return "(%s + 1)" % t, lambda q: f(q) + 1
    if kind == "times0":
        return "(%s * 0 + 1)" % t, lambda q: f(q) * 0 + 1
    if kind == "timeszero":
        return "((q + -q) * %s + 2)" % t, lambda q: f(q) * 0 + 2
    if kind == "pow0":
        return "(%s^0)" % t, lambda q: (f(q), 1.0)[1]
    if kind == "min":
        return "min(%s, 3)" % t, lambda q: min(f(q), 3)
    if kind == "shift":
        return "((q + 2) * %s)" % t, lambda q: (q + 2) * f(q)
    if kind == "neg":
        return "(-%s + 4)" % t, lambda q: -f(q) + 4
    if kind == "cancel":
        return "(%s + q + -%s)" % (t, t), lambda q: (f(q), q)[1]
    if kind == "abs":
        return "abs(%s)" % t, lambda q: abs(f(q))
    if kind == "square":
        return "(%s)^2" % t, lambda q: f(q) ** 2
    if kind == "beside":
        return "(%s + nrt(q, 2))" % t, lambda q: f(q) + even_root(q, 2)
    if kind == "beside2":
        return "(nrt(q + 2, 2) - %s)" % t, lambda q: even_root(q + 2, 2) - f(q)
    # cancelroot
    return "(nrt(%s, 2) + -nrt(%s, 2) + 1)" % (t, t), lambda q: (even_root(f(q), 2), 1.0)[1]


def exact_answer(f, bound):
    """The probability over q, or None where a value is too close to call."""
    satisfied = 0
    for q in VALUES:
        try:
            v = f(q)
        except Undefined:
            continue
        except OverflowError:
            return None
        if abs(v - bound) < 1e-6:
            return None
        satisfied += v <= bound
    return Fraction(satisfied, len(VALUES))


def printed_interval(out):
    for line in out.splitlines():
        if "lies in [" in line:
            low, up = line.split("[", 1)[1].rstrip("]").split(",")
            return Fraction(low), Fraction(up)
    return None


def printed_accuracy(out):
    for line in out.splitlines():
        if line.startswith("Accuracy of result"):
            return Fraction(line.split(":", 1)[1].strip())
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--osprel", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--models", type=int, default=400)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    faults = runs = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "model.crv")
        for _ in range(args.models):
            text, f = term(rng, rng.randint(1, 6))
            bound = rng.choice([0.5, 1, 1.5, 2, 3])
            exact = exact_answer(f, bound)
            if exact is None:
                continue
            prefix = ", ".join("%d -> 0.2" % v for v in VALUES)
            model = "DECL\nPREFIX\n  R. q p = [%s]:\nEXPR\n  %s <= %s;\n" % (prefix, text, bound)
            with open(path, "w") as out:
                out.write(model)
            runs += 1
            r = subprocess.run([args.osprel, "--i", path], capture_output=True, text=True, timeout=120)
            interval = printed_interval(r.stdout)
            if r.returncode != 0 or interval is None:
                # A root of a value below 0 throughout is refused before the solve.
                if r.returncode == 1 and "Argument of square root is negative" in r.stdout + r.stderr and exact == 0:
                    continue
                print("FAULT: status %d\n%s%s%s" % (r.returncode, model, r.stdout[-400:], r.stderr[-400:]))
                faults += 1
                continue
            low, up = interval
            # The ends are printed rounded outward to eight digits.
            slack = Fraction(1, 10 ** 7)
            if not (low - slack <= exact <= up + slack):
                print("FAULT: [%s, %s] misses %s\n%s" % (low, up, exact, model))
                faults += 1
                continue
            # q takes five values and every real is a root's helper, fixed by
            # q: each branch is decided, so the interval is a point and the
            # printed accuracy says so.
            accuracy = printed_accuracy(r.stdout)
            if accuracy is None or accuracy != 0 or up - low > slack:
                print("FAULT: [%s, %s] with accuracy %s is no point\n%s" % (low, up, accuracy, model))
                faults += 1
    print("%d runs, %d faults" % (runs, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
