// Even roots of values that may be negative, through whole runs of the
// program.  A point where an even root's argument is negative satisfies no
// comparison over that root, whichever stage meets the root first: the bound
// pass that decides comparisons from intervals, a rewrite of the
// normalization that would absorb the root (t * 0, t^0, t - t, x or not x),
// or the solver's truth test of the root's definition.  Each formula is run
// as written and with the root named by a helper variable h, which must not
// change the answer; the answers are those of the encoding of a root as a
// variable r with the conjuncts r >= 0 and r^n = t, worked out by hand over
// the few values of each model.
#include <gmpxx.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run_util.h"

namespace {

// Either prefix draws q from values on both sides of 0.
const char* const kHalfNegative = "  R. q p = [-1 -> 0.5, 1 -> 0.5]:\n";
const char* const kNegativeOrZero = "  R. q p = [-1 -> 0.5, 0 -> 0.5]:\n";

struct root_case {
  const char* name;
  const char* decl;    // the declarations of both forms (h is added to the helper form)
  const char* prefix;  // quantifier lines, or empty
  const char* direct;  // the formula with the roots in place
  const char* helper;  // the same formula with the root named by h
  const char* exact;   // the probability of satisfaction
  // Some value of the model is irrational (a root of 2, say): no box of
  // doubles holds it for certain, so without approximate solutions the
  // interval need not close.
  bool irrational = false;
};

const std::vector<root_case>& root_cases() {
  static const std::vector<root_case> cases = {
      // The bound pass decided these true from the root's defined part.
      {"at most 3 where x <= -1", "  float [-5, 5] x;\n", "", "  nrt(x, 2) <= 3;\n  x <= -1;\n",
       "  h = nrt(x, 2);\n  h <= 3;\n  x <= -1;\n", "0"},
      {"disequation where x <= -1", "  float [-5, 5] x;\n", "", "  nrt(x, 2) != 7;\n  x <= -1;\n",
       "  h = nrt(x, 2);\n  h != 7;\n  x <= -1;\n", "0"},
      {"random argument, one value negative", "", kHalfNegative, "  nrt(q, 2) <= 1;\n",
       "  h = nrt(q, 2);\n  h <= 1;\n", "1/2"},
      {"fourth root", "", kHalfNegative, "  nrt(q, 4) <= 1;\n", "  h = nrt(q, 4);\n  h <= 1;\n", "1/2"},
      // Rewrites of the normalization that absorbed the root.
      {"product with 0", "", kHalfNegative, "  nrt(q, 2) * 0 = 0;\n", "  h = nrt(q, 2);\n  h * 0 = 0;\n", "1/2"},
      {"power 0", "", kHalfNegative, "  nrt(q, 2)^0 = 1;\n", "  h = nrt(q, 2);\n  h^0 = 1;\n", "1/2"},
      {"power 0 inside a sum", "", kHalfNegative, "  (nrt(q, 2) + 1)^0 + q^0 = 2;\n",
       "  h = nrt(q, 2);\n  (h + 1)^0 + q^0 = 2;\n", "1/2"},
      {"difference with itself", "", kHalfNegative, "  nrt(q, 2) - nrt(q, 2) = 0;\n",
       "  h = nrt(q, 2);\n  h - h = 0;\n", "1/2"},
      {"sum with its negation", "", kHalfNegative, "  nrt(q, 2) + -nrt(q, 2) = 0;\n",
       "  h = nrt(q, 2);\n  h + -h = 0;\n", "1/2"},
      {"comparison or its negation", "", kHalfNegative, "  nrt(q, 2) <= 3 or not (nrt(q, 2) <= 3);\n",
       "  h = nrt(q, 2);\n  h <= 3 or not (h <= 3);\n", "1/2"},
      // The solver's truth test took a negative lower end as 0.
      {"helper over a range up to 0", "  float [-5, 0] x;\n", "", "  nrt(x, 2) >= 0;\n  x <= -1;\n",
       "  h = nrt(x, 2);\n  x <= -1;\n", "0"},
      {"root above its argument on [-1, 0]", "  float [-1, 0] x;\n", "", "  nrt(x, 2) > x;\n",
       "  h = nrt(x, 2);\n  h > x;\n", "0"},
      // What must still hold: a root of 0 exists, a root is never negative,
      // an odd root is not affected.  A point outside a root's domain fails
      // the whole formula, as it fails the helper's definition: another
      // disjunct or a negation does not save it.
      {"root of 0", "", kNegativeOrZero, "  nrt(q, 2) <= 0;\n", "  h = nrt(q, 2);\n  h <= 0;\n", "1/2"},
      {"root of a shifted argument", "", kHalfNegative, "  nrt(q + 1, 2) <= 1;\n",
       "  h = nrt(q + 1, 2);\n  h <= 1;\n", "1/2"},
      {"root is not negative", "  float [1, 4] x;\n", "", "  nrt(x, 2) <= -1;\n",
       "  h = nrt(x, 2);\n  h <= -1;\n", "0"},
      {"other disjunct", "", kHalfNegative, "  nrt(q, 2) > 5 or q < 0;\n", "  h = nrt(q, 2);\n  h > 5 or q < 0;\n",
       "0"},
      {"disjunct decided by the bound pass", "  float [-5, 5] x;\n", kHalfNegative, "  nrt(q, 2) > 5 or x >= -10;\n",
       "  h = nrt(q, 2);\n  h > 5 or x >= -10;\n", "1/2"},
      {"negated comparison", "", kHalfNegative, "  not (nrt(q, 2) > 5);\n", "  h = nrt(q, 2);\n  not (h > 5);\n",
       "1/2"},
      {"odd root times 0", "", kHalfNegative, "  nrt(q, 3) * 0 = 0;\n", "  h = nrt(q, 3);\n  h * 0 = 0;\n", "1"},
      {"root where x >= 4", "  float [-5, 5] x;\n", "", "  nrt(x, 2) <= 3;\n  x >= 4;\n",
       "  h = nrt(x, 2);\n  h <= 3;\n  x >= 4;\n", "1"},
      // A root inside another even root: the outer root keeps the inner one
      // on some ways down, and a rewrite absorbs it on others.
      {"root of a root", "", kHalfNegative, "  nrt(nrt(q, 2), 2) <= 1;\n", "  h = nrt(q, 2);\n  nrt(h, 2) <= 1;\n",
       "1/2"},
      {"root through an odd root", "", kHalfNegative, "  nrt(nrt(nrt(q, 2), 3), 2) <= 1;\n",
       "  h = nrt(q, 2);\n  nrt(nrt(h, 3), 2) <= 1;\n", "1/2"},
      {"root of a root times 0", "", kHalfNegative, "  nrt(nrt(q, 2) * 0 + 1, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(h * 0 + 1, 2) = 1;\n", "1/2"},
      {"root of a root to the power 0", "", kHalfNegative, "  nrt(nrt(q, 2)^0, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(h^0, 2) = 1;\n", "1/2"},
      {"root of a difference of equal roots", "", kHalfNegative, "  nrt(nrt(q, 2) - nrt(q, 2) + 1, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(h - h + 1, 2) = 1;\n", "1/2"},
      {"root times a factor that is 0", "", kHalfNegative, "  nrt((q + -q) * nrt(q, 2) + 4, 2) = 2;\n",
       "  h = nrt(q, 2);\n  nrt((q + -q) * h + 4, 2) = 2;\n", "1/2"},
      {"root times a sum that is 0", "", kHalfNegative, "  nrt(((q + 1) + (1 + -q) + -2) * nrt(q, 2) + 4, 2) = 2;\n",
       "  h = nrt(q, 2);\n  nrt(((q + 1) + (1 + -q) + -2) * h + 4, 2) = 2;\n", "1/2"},
      {"root in summands that cancel", "", kHalfNegative,
       "  nrt((q + 1) * nrt(q, 2) + -(q * nrt(q, 2)) + -nrt(q, 2) + 4, 2) = 2;\n",
       "  h = nrt(q, 2);\n  nrt((q + 1) * h + -(q * h) + -h + 4, 2) = 2;\n", "1/2"},
      {"root times a shifted variable", "", kHalfNegative, "  nrt((q + 2) * nrt(q, 2), 2) <= 2;\n",
       "  h = nrt(q, 2);\n  nrt((q + 2) * h, 2) <= 2;\n", "1/2", true},
      {"nested roots in summands that cancel", "", kHalfNegative,
       "  nrt(nrt(nrt(q, 2), 2) + -nrt(nrt(q, 2), 2) + 1, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(nrt(h, 2) + -nrt(h, 2) + 1, 2) = 1;\n", "1/2"},
      {"a summand that becomes the other's negation", "", kHalfNegative,
       "  nrt(nrt(q, 2) + -nrt(q + 0 * nrt(q + 1, 2), 2) + 1, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(h + -nrt(q + 0 * nrt(q + 1, 2), 2) + 1, 2) = 1;\n", "1/2"},
      {"root times variables", "", kHalfNegative, "  nrt(q * q * nrt(q, 2) + 3, 2) = 2;\n",
       "  h = nrt(q, 2);\n  nrt(q * q * h + 3, 2) = 2;\n", "1/2"},
      {"root beside a variable", "", kHalfNegative, "  nrt(q + 1 + nrt(q, 2), 2) <= 2;\n",
       "  h = nrt(q, 2);\n  nrt(q + 1 + h, 2) <= 2;\n", "1/2", true},
      {"root under a minimum", "", kHalfNegative, "  nrt(min(nrt(q, 2), 5) + 1, 2) <= 2;\n",
       "  h = nrt(q, 2);\n  nrt(min(h, 5) + 1, 2) <= 2;\n", "1/2", true},
      {"root squared under a root", "", kHalfNegative, "  nrt(nrt(q, 2)^2, 2) = 1;\n",
       "  h = nrt(q, 2);\n  nrt(h^2, 2) = 1;\n", "1/2"},
      {"roots nested three deep, the middle one times 0", "", kHalfNegative,
       "  nrt(nrt(nrt(q, 2), 2) * 0 + 1, 2) = 1;\n", "  h = nrt(q, 2);\n  nrt(nrt(h, 2) * 0 + 1, 2) = 1;\n", "1/2"},
      {"outer root times 0", "", kHalfNegative, "  nrt(nrt(q, 2) + 1, 2) * 0 = 0;\n",
       "  h = nrt(q, 2);\n  nrt(h + 1, 2) * 0 = 0;\n", "1/2", true},
      {"outer argument below 0 where the inner one is 0", "", kNegativeOrZero,
       "  nrt(nrt(q + 1, 2) - 1, 2) >= 0;\n", "  h = nrt(q + 1, 2);\n  nrt(h - 1, 2) >= 0;\n", "1/2"},
      {"root beside another root", "", kHalfNegative, "  nrt(nrt(q, 2) + nrt(q + 1, 2), 2) <= 2;\n",
       "  h = nrt(q, 2);\n  nrt(h + nrt(q + 1, 2), 2) <= 2;\n", "1/2", true},
      {"nested roots defined everywhere", "", kHalfNegative, "  nrt(nrt(q * q, 2) + 1, 2) <= 2;\n",
       "  h = nrt(q * q, 2);\n  nrt(h + 1, 2) <= 2;\n", "1", true},
  };
  return cases;
}

std::string model_text(const char* decl, const char* prefix, const char* formula, bool with_helper) {
  std::string text = std::string("DECL\n") + decl;
  if (with_helper) text += "  float [-10, 10] h;\n";
  if (*prefix != '\0') text += std::string("PREFIX\n") + prefix;
  return text + "EXPR\n" + formula;
}

// Every form under every option ends normally with an interval that holds
// the answer; without approximate solutions and without real variables (whose
// root definitions no box satisfies for certain) it is the answer.
TEST(EvenRootOfNegativeValues, AnswersOfBothForms) {
  for (const root_case& c : root_cases()) {
    const mpq_class exact(c.exact);
    for (const bool helper : {false, true}) {
      const std::string text = model_text(c.decl, c.prefix, helper ? c.helper : c.direct, helper);
      for (const char* args : {"--no-appr-sol", "--strongsat"}) {
        const std::string where = std::string(c.name) + (helper ? ", helper form, " : ", ") + args;
        int status = 0;
        const std::string out = program_run::runOnModel(text, args, "even_root", status);
        ASSERT_EQ(status, 0) << where << "\n" << out;
        mpq_class low, up;
        ASSERT_TRUE(program_run::printedProbability(out, low, up)) << where << "\n" << out;
        EXPECT_TRUE(low <= exact && exact <= up)
            << where << ": [" << low.get_d() << ", " << up.get_d() << "] misses " << exact.get_d();
        if (std::string(args) == "--no-appr-sol" && *c.decl == '\0' && !c.irrational) {
          EXPECT_TRUE(low == up) << where << ": [" << low.get_d() << ", " << up.get_d() << "]";
        }
      }
    }
  }
}

// An even root of a range below 0 throughout is refused, also where a
// rewrite would absorb the root.
TEST(EvenRootOfNegativeValues, ArgumentBelowZeroRefused) {
  struct refused {
    const char* direct;
    const char* helper;
  };
  const refused cases[] = {
      {"  nrt(x, 2) * 0 = 0;\n", "  h = nrt(x, 2);\n  h * 0 = 0;\n"},
      {"  nrt(x, 2)^0 = 1;\n", "  h = nrt(x, 2);\n  h^0 = 1;\n"},
      {"  nrt(x, 2) + -nrt(x, 2) = 0;\n", "  h = nrt(x, 2);\n  h + -h = 0;\n"},
      {"  nrt(x, 2) <= 3 or not (nrt(x, 2) <= 3);\n", "  h = nrt(x, 2);\n  h <= 3 or not (h <= 3);\n"},
      {"  y * nrt(x, 4) * 0 <= 1;\n", "  h = nrt(x, 4);\n  y * h * 0 <= 1;\n"},
  };
  for (const refused& c : cases) {
    for (const bool helper : {false, true}) {
      const std::string text =
          model_text("  float [-3, -1] x;\n  float [0, 1] y;\n", "", helper ? c.helper : c.direct, helper);
      int status = 0;
      const std::string out = program_run::runOnModel(text, "--no-appr-sol", "even_root", status);
      EXPECT_EQ(status, 1) << text << out;
      EXPECT_NE(out.find("Argument of square root is negative!!!"), std::string::npos) << text << out;
    }
  }
}

}  // namespace
