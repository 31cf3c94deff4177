// The Tseitin clause lists: clause shapes, fresh variables, the exact print
// forms and the refusal of formulas outside negation normal form.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "corvel_test_support.h"
#include "createcorvelclauses.h"
#include "norm_test_util.h"

using namespace normtest;

namespace {

// Three variable maps whose counters move together, as the parser keeps them.
struct Maps {
  Variable_id_map b, i, r;
  uint64_t declare(Variable_id_map& m, const std::string& name) {
    const uint64_t id = m.addVariable(name);
    for (Variable_id_map* other : {&b, &i, &r})
      if (other != &m) other->incrementMaxVarId();
    return id;
  }
};

// Runs the generator over the parts and returns what printClauses writes.
struct ClauseRun {
  Maps maps;
  std::vector<Node*> parts;
  std::vector<Node*> bounds;
  Createcorvelclauses gen;

  ~ClauseRun() {
    for (Node* p : parts) freeTree(p);
    for (Node* p : bounds) freeTree(p);
  }
  void apply(bool both) { gen.do_it(&parts, &bounds, &maps.b, &maps.i, &maps.r, both); }
  std::string printed() {
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    gen.printClauses();
    std::cout.rdbuf(old);
    return captured.str();
  }
};

const char kHeadInit[] = "########## The initial problem is: ##########\n";
const char kHeadTrans[] = "########## The transition is: ##########\n";
const char kHeadTarget[] = "########## The target is: ##########\n";
const char kHeadAtoms[] = "########## The Constraints are: ##########\n";

std::string onePart(const std::string& clauses, const std::string& atoms = "") {
  return std::string(kHeadInit) + clauses + kHeadTrans + kHeadTarget + kHeadAtoms + atoms;
}

TEST(Createcorvelclauses, UnitClausesAndTopLevelDisjunction) {
  struct Case {
    const char* what;
    std::function<Node*()> part;
    const char* clauses;
  };
  // a = 1, b = 2, c = 3, x = 4; new ids start at 5.
  const Case cases[] = {
      {"variable", [] { return bv("a"); }, "0. Clause: ( (1,0))\n"},
      {"negated variable", [] { return no(bv("b")); }, "0. Clause: ( not(2,0))\n"},
      {"comparison", [] { return ge(rv("x"), ic(1)); }, "0. Clause: ( (6,0))\n"},
      {"true", [] { return bc(true); }, ""},
      {"disjunction of literals", [] { return disj({bv("a"), no(bv("b")), bv("c", true)}); },
       "0. Clause: ( (1,0), not(2,0), (3,1))\n"},
  };
  for (const Case& c : cases) {
    ClauseRun run;
    run.maps.declare(run.maps.b, "a");
    run.maps.declare(run.maps.b, "b");
    run.maps.declare(run.maps.b, "c");
    run.maps.declare(run.maps.r, "x");
    run.parts.push_back(c.part());
    run.apply(false);
    const std::string out = run.printed();
    EXPECT_EQ(0u, out.find(std::string(kHeadInit) + c.clauses + kHeadTrans)) << c.what << "\n" << out;
    EXPECT_EQ(std::string::npos, out.find("tseitin")) << c.what;
    // Only the comparison and its constant drew new ids.
    EXPECT_EQ(std::string(c.what) == "comparison" ? 7u : 5u, run.maps.b.getMaxVarId()) << c.what;
    EXPECT_EQ(run.maps.b.getMaxVarId(), run.maps.i.getMaxVarId());
    EXPECT_EQ(run.maps.b.getMaxVarId(), run.maps.r.getMaxVarId());
  }
}

// The items of an inner conjunction join the end of the work list.
TEST(Createcorvelclauses, TopLevelConjunctionsAreFlattened) {
  ClauseRun run;
  for (const char* n : {"a", "b", "c", "d"}) run.maps.declare(run.maps.b, n);
  run.maps.declare(run.maps.r, "x");
  run.maps.declare(run.maps.r, "y");
  Node* atom = ge(rv("x"), rv("y"));
  run.parts.push_back(conj({bv("a"), disj({bv("b"), bv("c")}), conj({bv("d"), atom})}));
  run.apply(false);
  EXPECT_EQ(onePart("0. Clause: ( (1,0))\n"
                    "1. Clause: ( (2,0), (3,0))\n"
                    "2. Clause: ( (4,0))\n"
                    "3. Clause: ( (7,0))\n",
                    "0. Constraint (7,0): ( x[sID: 0 ] >=(7;0) y[sID: 0 ] )\n"),
            run.printed());
  ASSERT_EQ(1u, run.gen.constraints_.size());
  EXPECT_EQ(atom, run.gen.constraints_[0]);
}

// Or(a, And(b, c)) as a clause of its part: the conjunction and its Tseitin
// variable v share id 4; the implication clauses come while the children of
// the disjunction are visited, the clause itself after them.
TEST(Createcorvelclauses, NestedConjunctionInBothDirections) {
  for (bool both : {false, true}) {
    ClauseRun run;
    for (const char* n : {"a", "b", "c"}) run.maps.declare(run.maps.b, n);
    run.parts.push_back(disj({bv("a"), conj({bv("b"), no(bv("c"))})}));
    run.apply(both);
    std::string clauses = "0. Clause: ( not(4,0), (2,0))\n1. Clause: ( not(4,0), not(3,0))\n";
    if (both) clauses += "2. Clause: ( (4,0), not(2,0), (3,0))\n3. Clause: ( (1,0), (4,0))\n";
    else clauses += "2. Clause: ( (1,0), (4,0))\n";
    EXPECT_EQ(onePart(clauses), run.printed()) << "both directions: " << both;
    // One id for the conjunction, one for its variable.
    EXPECT_EQ(6u, run.maps.b.getMaxVarId());
    EXPECT_FALSE(run.maps.b.isInserted("__tseitin_0")) << "a Tseitin name enters no map";
  }
}

// A disjunction inside a conjunction inside a clause: each disjunct implies
// the disjunction's variable in the reverse direction.  The transition and
// target blocks separate ids with ";".
TEST(Createcorvelclauses, NestedDisjunctionAndThreeParts) {
  ClauseRun run;
  for (const char* n : {"a", "b", "c"}) run.maps.declare(run.maps.b, n);
  run.parts.push_back(bv("a"));
  run.parts.push_back(disj({conj({bv("a"), disj({bv("b", true), no(bv("c"))})}), bv("b")}));
  run.parts.push_back(conj({bv("b"), no(bv("c", true))}));
  run.apply(true);
  // Inner disjunction: id 4, its variable 5; conjunction: id 6, variable 7.
  EXPECT_EQ(std::string(kHeadInit) + "0. Clause: ( (1,0))\n" + kHeadTrans +
                "0. Clause: ( not(4,0), (2;1), not(3,0))\n"
                "1. Clause: ( (4;0), not(2,1))\n"
                "2. Clause: ( (4;0), (3;0))\n"
                "3. Clause: ( not(6,0), (1;0))\n"
                "4. Clause: ( not(6,0), (4;0))\n"
                "5. Clause: ( (6;0), not(1,0), not(4,0))\n"
                "6. Clause: ( (6;0), (2;0))\n" +
                kHeadTarget + "0. Clause: ( (2;0))\n1. Clause: ( not(3,1))\n" + kHeadAtoms,
            run.printed());
}

TEST(Createcorvelclauses, FalsePartIsAnUnsatisfiablePair) {
  corvel_test::RunResult r = corvel_test::runInChild([] {
    ClauseRun run;
    run.maps.declare(run.maps.b, "a");
    run.maps.declare(run.maps.b, "__tseitin_0");
    run.parts.push_back(bc(false));
    run.apply(false);
    std::cout << run.printed();
    // The pair's variable entered the Boolean map; the counters stay equal.
    std::cout << run.maps.b.isInserted("__tseitin_1") << run.maps.b.getId("__tseitin_1") << " "
              << run.maps.b.getMaxVarId() << run.maps.i.getMaxVarId() << run.maps.r.getMaxVarId();
  });
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("One problem clause is false\nunsat\n", r.err);
  // __tseitin_0 is declared, so the variable is __tseitin_1: node id 3 at
  // creation, id 4 in the map, which give_id then reads.
  EXPECT_EQ(onePart("0. Clause: ( not(4,0))\n1. Clause: ( (4,0))\n") + "14 555", r.out);
}

TEST(Createcorvelclauses, DeclaredNamesArePassedOver) {
  ClauseRun run;
  for (const char* n : {"a", "b", "c"}) run.maps.declare(run.maps.b, n);
  run.maps.declare(run.maps.i, "__tseitin_0");
  run.maps.declare(run.maps.r, "__tseitin_2");
  run.parts.push_back(disj({conj({bv("a"), bv("b")}), conj({bv("b"), bv("c")})}));
  run.apply(true);
  std::vector<std::string> names;
  for (const auto& clause : run.gen.getInitClauses())
    for (Node* lit : clause)
      if (auto* n = dynamic_cast<Notexp*>(lit))
        if (auto* v = dynamic_cast<Boolvar*>(n->getChild(0)))
          if (v->getName().rfind("__tseitin_", 0) == 0) names.push_back(v->getName());
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ("__tseitin_1", names[0]);
  EXPECT_EQ("__tseitin_1", names[1]);
  EXPECT_EQ("__tseitin_3", names[2]);
  EXPECT_EQ("__tseitin_3", names[3]);
}

TEST(Createcorvelclauses, OnceOnlyAndBoundsAfterAtoms) {
  ClauseRun run;
  run.maps.declare(run.maps.b, "a");
  run.maps.declare(run.maps.r, "x");
  EXPECT_EQ("first you have to apply this visitor !!!\n", run.printed());
  Node* atom = le(rv("x"), ic(3));
  run.parts.push_back(disj({bv("a"), atom}));
  run.bounds.push_back(le(ic(0), rv("x")));
  run.bounds.push_back(le(rv("x"), rc(7, 2)));
  run.apply(false);
  const std::string first = run.printed();
  EXPECT_EQ(onePart("0. Clause: ( (1,0), (4,0))\n",
                    "0. Constraint (4,0): ( x[sID: 0 ] <=(4;0) 3 [sID: 0 ] )\n"
                    "1. Constraint (6,0): ( 0 [sID: 0 ] <=(6;0) x[sID: 0 ] )\n"
                    "2. Constraint (8,0): ( x[sID: 0 ] <=(8;0) ( 7 / 2 )[sID: 0 ] )\n"),
            first);
  const uint64_t next = run.maps.b.getMaxVarId();
  run.apply(true);
  EXPECT_EQ(first, run.printed());
  EXPECT_EQ(next, run.maps.b.getMaxVarId());
}

// The container gives the atoms new ids after the generator ran; the
// negations made for comparisons read the ids of their atom when printed, so
// every printed literal names an id some atom has.
TEST(Createcorvelclauses, NegationsOfAtomsFollowRenumberedAtoms) {
  ClauseRun run;
  run.maps.declare(run.maps.b, "a");
  run.maps.declare(run.maps.r, "x");
  Node* atom = ge(rv("x"), ic(1));
  run.parts.push_back(disj({bv("a"), conj({bv("a"), atom})}));
  run.apply(true);
  atom->setNodeId(40);
  atom->setSharingId(2);
  const std::string out = run.printed();
  EXPECT_EQ(onePart("0. Clause: ( not(5,0), (1,0))\n"
                    "1. Clause: ( not(5,0), (40,0))\n"
                    "2. Clause: ( (5,0), not(1,0), not(40,0))\n"
                    "3. Clause: ( (1,0), (5,0))\n",
                    "0. Constraint (40,0): ( x[sID: 0 ] >=(40;0) 1 [sID: 0 ] )\n"),
            out);
}

TEST(CreatecorvelclausesDeathTest, RefusedShapesEndWithStatusOne) {
  struct Case {
    const char* what;
    std::function<std::vector<Node*>()> parts;
    const char* condition;
    bool nnf_line;
  };
  const Case cases[] = {
      {"two parts", [] { return std::vector<Node*>{bv("a"), bv("a")}; },
       "parse_tree->size() == 3 || parse_tree->size() == 1", false},
      {"negated comparison in a clause", [] { return std::vector<Node*>{disj({bv("a"), no(le(rv("x"), ic(1)))})}; },
       "dynamic_cast<Compexp*>(node->getChild()) == 0", false},
      {"negated conjunction in a clause",
       [] { return std::vector<Node*>{disj({bv("a"), no(conj({bv("a"), bv("a")}))})}; },
       "dynamic_cast<Boolvar*>(node->getChild(0))", false},
      {"negated comparison at the top", [] { return std::vector<Node*>{no(le(rv("x"), ic(1)))}; },
       "dynamic_cast<Boolvar*>(n_exp->getChild(0))", false},
      {"implication at the top", [] { return std::vector<Node*>{impl(bv("a"), bv("a"))}; }, "false", false},
      {"exclusive or in a clause", [] { return std::vector<Node*>{disj({bv("a"), mk<Xorexp>({bv("a"), bv("a")})})}; },
       "false", true},
      {"implication in a clause", [] { return std::vector<Node*>{disj({bv("a"), impl(bv("a"), bv("a"))})}; },
       "false", true},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Maps maps;
      maps.declare(maps.b, "a");
      maps.declare(maps.r, "x");
      std::vector<Node*> parts = c.parts();
      std::vector<Node*> bounds;
      Createcorvelclauses gen;
      gen.do_it(&parts, &bounds, &maps.b, &maps.i, &maps.r, false);
    });
    EXPECT_EQ(1, r.status) << c.what;
    const std::string report =
        std::string("Createcorvelclauses: the formula is not in the accepted form; check failed: ") + c.condition + "\n";
    EXPECT_EQ((c.nnf_line ? std::string("Error: the parse_tree is not in NNF\n") : std::string()) + report, r.out)
        << c.what;
  }
}

}  // namespace

namespace {

// The container's clause generation gives the atoms the ids of their
// structure after the generator ran.  The negation the reverse clauses hold
// for the atom then still carries the id it was made with, yet prints the
// atom's new id, so every clause names ids the atom list has.
TEST(Createcorvelclauses, ContainerRenumbersAtomsAndNegationsFollow) {
  tovi_frontend::CORVELParseTree tree("DECL float [0, 10] x, y; boole b, c; EXPR c or (b and x + y > 3);", false,
                                      false);
  tree.generateClauses(/*multinodes=*/true, /*both_directions=*/true);
  Createcorvelclauses& gen = tree.createcorvelclauses_;
  ASSERT_FALSE(gen.constraints_.empty());
  Node* atom = gen.constraints_[0];
  const std::string atom_ids = std::to_string(atom->getNodeId()) + "," + std::to_string(atom->getInstanceId());
  bool stale_copy = false;
  for (const auto& clause : gen.getInitClauses())
    for (Node* literal : clause)
      if (dynamic_cast<Notexp*>(literal) && gen.literalIds(literal).first == atom->getNodeId())
        stale_copy = stale_copy || literal->getChild(0)->getNodeId() != atom->getNodeId();
  EXPECT_TRUE(stale_copy) << "the atom's id changed after the negation was made";
  corvel_test::RunResult printed = corvel_test::runInChild([&] { tree.printClauses(); });
  EXPECT_EQ(0, printed.status);
  EXPECT_NE(std::string::npos, printed.out.find(" not(" + atom_ids + ")")) << printed.out;
  EXPECT_NE(std::string::npos, printed.out.find(" (" + atom_ids + ")")) << printed.out;
  EXPECT_NE(std::string::npos, printed.out.find("0. Constraint (" + atom_ids + "): ")) << printed.out;
}

}  // namespace
