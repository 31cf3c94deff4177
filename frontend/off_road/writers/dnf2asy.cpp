// The Asymptote plot writer of a disjunctive normal form.
#include "dnf2asy.h"

#include <algorithm>
#include <cassert>

#include "aux_rounding.h"
#include "norm_support.h"
#include "writer_support.h"

namespace tovi_frontend {

namespace {

// Writes an Asymptote script that draws each monomial of a disjunctive normal form as a blue box
// within the declared ranges of x, y and z. do_it first records those ranges in ranges_ and writes
// the fixed preamble, then walks the formula. Each simple bound on an axis pushes a pending range
// onto stack_, and writeBox intersects the pending ranges with the declared ones, prints one
// plotCube call and empties the stack. A conjunction yields one box and a disjunction one box per
// drawn disjunct; the three red axes follow, and the text is written to the file last.
const char* const kName = "Dnf2Asy";

// The fixed head of every script.  It draws a box with the library's
// `reverse` of a patch (which turns the bottom face outward); defining an
// own `reverse` does not compile with current Asymptote.
const char* const kPreamble =
    "import three;\n"
    "import graph3;\n"
    "import bsp;\n"
    "axiscoverage=0.9;\n"
    "currentprojection=orthographic(1/2,-1,1/2);\n\n"
    "size(200,IgnoreAspect);\n"
    "void plotCube(triple t1,triple t2){\n"
    "patch plane_1=patch(new triple[] {t1,t1+(t2.x,0,0),t1+(t2.x,t2.y,0),t1+(0,t2.y,0)});\n"
    "patch plane_2=patch(new triple[] {t1+(0,0,t2.z),t1+(t2.x,0,t2.z),t1+(t2.x,t2.y,t2.z),t1+(0,t2.y,t2.z)});\n"
    "patch plane_3=patch(new triple[] {t1,t1+(t2.x,0,0),t1+(t2.x,0,t2.z),t1+(0,0,t2.z)});\n"
    "patch plane_4=patch(new triple[] {t1+(0,t2.y,0),t1+(t2.x,t2.y,0),t1+(t2.x,t2.y,t2.z),t1+(0,t2.y,t2.z)});\n"
    "patch plane_5=patch(new triple[] {t1,t1+(0,t2.y,0),t1+(0,t2.y,t2.z),t1+(0,0,t2.z)});\n"
    "patch plane_6=patch(new triple[] {t1+(t2.x,0,0),t1+(t2.x,t2.y,0),t1+(t2.x,t2.y,t2.z),t1+(t2.x,0,t2.z)});\n"
    "surface cube=surface(reverse(plane_1),plane_2,plane_3,plane_4,plane_5,plane_6);\n"
    "draw(cube,blue);\n"
    "}\n";

bool isAxis(const std::string& name) { return name == "x" || name == "y" || name == "z"; }

// The interval of a bound-list constant.
MpfrBoundValue* constantInterval(Node* c) {
  auto* t = dynamic_cast<Constant*>(c);
  assert(t != nullptr && t->getBV() != nullptr && "false");
  return t->getBV();
}

}  // namespace

bool Dnf2Asy::do_it(Node* root, const std::vector<Node*>* bounds, const char* file) {
  assert(bounds->size() % 2 == 0 && "bounds come in pairs");
  // Same pair layout as declaredBox, lower <= v then v <= upper; pairs on other variables are
  // skipped.
  for (std::size_t i = 0; i + 1 < bounds->size(); i += 2) {
    auto* v = dynamic_cast<Variable*>((*bounds)[i]->getChild(1));
    if (v == nullptr || !isAxis(v->getName())) continue;
    // Outward: the lower constant's lower end and the upper constant's upper end.
    ranges_[v->getName()] = {constantInterval((*bounds)[i]->getChild(0))->getLowerDouble(),
                             constantInterval((*bounds)[i + 1]->getChild(1))->getUpperDouble()};
  }
  out_ << kPreamble;
  // The stack must start empty, as every Andexp or Orexp visit also asserts.
  assert(stack_.empty() && "stack_.empty()");
  root->accept(this);
  // Only a lone comparison at the root leaves a pending range; conjunctions and disjunctions draw
  // their own.
  if (!stack_.empty()) writeBox();
  writeAxis("xaxis3", "XZ", "x");
  writeAxis("yaxis3", "YZ", "y");
  writeAxis("zaxis3", "XZ", "z");
  return writer::writeFile(file, out_.str());
}

void Dnf2Asy::writeAxis(const char* axis, const char* plane, const char* name) {
  const std::pair<double, double>& r = ranges_[name];
  // The printed ends are the axis's declared range, each rounded through aux::nearest.
  out_ << axis << "(" << plane << "()*\"$" << name << "$\"," << aux::nearest(r.first) << ","
       << aux::nearest(r.second) << ",red,InTicks(Label,5,5));\n";
}

void Dnf2Asy::writeBox() {
  static const char* const kAxes[3] = {"x", "y", "z"};
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // Starts from the declared ranges, so an axis without a pending bound spans its whole declared
    // range.
    lo[a] = ranges_[kAxes[a]].first;
    hi[a] = ranges_[kAxes[a]].second;
  }
  for (const Pending& p : stack_) {
    // Only axis names are pushed, so any name other than x or y is z.
    const int a = p.name == "x" ? 0 : p.name == "y" ? 1 : 2;
    // Several bounds on one axis intersect: x >= 2 and x <= 4 within [0, 10] give [2, 4].
    lo[a] = std::max(lo[a], p.lower);
    hi[a] = std::min(hi[a], p.upper);
  }
  stack_.clear();
  out_ << "plotCube((";
  for (int a = 0; a < 3; ++a) out_ << (a ? "," : "") << aux::nearest(lo[a]);
  out_ << "),(";
  // plotCube takes a corner and the extents. Example: with x in [2, 4] and y and z in [0, 5], the
  // call is plotCube((2,0,0),(2,5,5)), each extent hi - lo computed by aux::sub rounded to
  // nearest.
  for (int a = 0; a < 3; ++a) out_ << (a ? "," : "") << aux::nearest(aux::sub(aux::dir::nearest, hi[a], lo[a]));
  out_ << "));\n";
}

Node* Dnf2Asy::pushBound(Node* comparison) {
  auto* v = dynamic_cast<Variable*>(comparison->getChild(0));
  auto* c = dynamic_cast<Constant*>(comparison->getChild(1));
  if (v == nullptr || c == nullptr || c->getBV() == nullptr) {
    writer::refuse(kName, "comparisons other than simple bounds");
  }
  // A bound on another variable pushes nothing and draws nothing.
  if (!isAxis(v->getName())) return comparison;
  // Outward: a lower bound from the constant's lower end, an upper bound
  // from its upper end.
  const double lo = c->getBV()->getLowerDouble();
  const double hi = c->getBV()->getUpperDouble();
  const std::pair<double, double>& declared = ranges_[v->getName()];
  // Strictness is dropped: x > c and x >= c draw the same box, which reaches the declared end on
  // the other side.
  if (dynamic_cast<GTexp*>(comparison) || dynamic_cast<GTEexp*>(comparison)) {
    stack_.push_back({v->getName(), lo, declared.second});
  } else if (dynamic_cast<LTexp*>(comparison) || dynamic_cast<LTEexp*>(comparison)) {
    stack_.push_back({v->getName(), declared.first, hi});
  } else {
    // Only an equation reaches this branch; it takes the constant's whole interval.
    stack_.push_back({v->getName(), lo, hi});
  }
  return comparison;
}

Node* Dnf2Asy::visit(EQexp* node) { return pushBound(node); }
Node* Dnf2Asy::visit(GTEexp* node) { return pushBound(node); }
Node* Dnf2Asy::visit(GTexp* node) { return pushBound(node); }
Node* Dnf2Asy::visit(LTEexp* node) { return pushBound(node); }
Node* Dnf2Asy::visit(LTexp* node) { return pushBound(node); }

Node* Dnf2Asy::visit(Andexp* node) {
  assert(stack_.empty() && "stack_.size() == 0");
  for (Node* c : *node->getChildrenList()) {
    if (!dynamic_cast<Compexp*>(c)) writer::refuse(kName, "conjunctions of other than simple bounds");
    c->accept(this);
  }
  // Called even when no bound was pushed, in which case the box is the full declared range.
  writeBox();
  return node;
}

Node* Dnf2Asy::visit(Orexp* node) {
  assert(stack_.empty() && "stack_.size() == 0");
  for (Node* c : *node->getChildrenList()) {
    if (!dynamic_cast<Compexp*>(c) && !dynamic_cast<Andexp*>(c)) {
      writer::refuse(kName, "disjunctions of other than bounds and conjunctions");
    }
    c->accept(this);
    // A comparison leaves its range pending and is drawn here as its own box; a conjunction has
    // already drawn and emptied the stack, and a bound on another variable pushed nothing, so
    // neither draws again.
    if (!stack_.empty()) writeBox();
  }
  return node;
}

#define OSPREL_ASY_SAME(C) \
  Node* Dnf2Asy::visit(C* node) { return node; }
OSPREL_ASY_SAME(Boolvar)
OSPREL_ASY_SAME(Integervar)
OSPREL_ASY_SAME(Realvar)
OSPREL_ASY_SAME(Integerconst)
OSPREL_ASY_SAME(Realconst)
#undef OSPREL_ASY_SAME

#define OSPREL_ASY_REFUSE(C, WHAT) \
  Node* Dnf2Asy::visit(C*) { writer::refuse(kName, WHAT); }
OSPREL_ASY_REFUSE(L_Implexp, "<- expressions")
OSPREL_ASY_REFUSE(R_Implexp, "-> expressions")
OSPREL_ASY_REFUSE(Bi_Implexp, "<-> expressions")
OSPREL_ASY_REFUSE(Notexp, "negations")
OSPREL_ASY_REFUSE(NEQexp, "!= comparisons")
OSPREL_ASY_REFUSE(Fiteexp, "if-then-else formulas")
OSPREL_ASY_REFUSE(Xorexp, "xor expressions")
OSPREL_ASY_REFUSE(Boolconst, "Boolean constants")
OSPREL_ASY_REFUSE(Addexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Subexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Multexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Divexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Sinusexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Cosinusexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Minusexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Iteexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Polynomexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Powerexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Nrtexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Lnexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Expexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Minexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Maxexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Odeexp, "arithmetic expressions")
OSPREL_ASY_REFUSE(Absexp, "arithmetic expressions")
#undef OSPREL_ASY_REFUSE

Node* Dnf2Asy::visit(Flowinvarexp* node) { return Visitor::visit(node); }

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Dnf2Asy)

}  // namespace tovi_frontend
