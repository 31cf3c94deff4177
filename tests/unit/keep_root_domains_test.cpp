// The domain conjuncts of even roots stay linear in the size of the part,
// however deep the roots are nested, where every rewrite keeps an inner root
// inside the outer one; the answers of such models are checked in
// even_root_test.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel_parser.h"
#include "keep_root_domains.h"

using namespace tovi_frontend;

namespace {

std::size_t nodeCount(Node* root) {
  std::size_t count = 0;
  std::vector<Node*> pending{root};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    ++count;
    for (Node* child : *node->getChildrenList()) pending.push_back(child);
  }
  return count;
}

std::size_t evenRootConjuncts(Node* root) {
  if (!isKind<Andexp>(root)) return 0;
  return root->getNodeSize() - 1;
}

// `level` wraps the term of one level in the next; its one "@" stands for the
// term.
std::string nested(const std::string& level, int depth) {
  std::string term = "x";
  for (int i = 0; i < depth; ++i) {
    const std::size_t at = level.find('@');
    term = level.substr(0, at) + term + level.substr(at + 1);
  }
  return term;
}

TEST(KeepRootDomains, NestedRootsCostOneCopy) {
  struct shape {
    const char* name;
    const char* level;
  };
  const shape shapes[] = {
      {"root of a root", "nrt(@, 2)"},
      {"root through an odd root", "nrt(nrt(@, 3), 4)"},
      {"root of a shifted root", "nrt(@ + 1, 2)"},
      {"root beside a variable", "nrt(y - @, 2)"},
      {"root times constants and variables", "nrt(2 * y * @, 2)"},
      {"root times a shifted variable", "nrt((1 - y) * @, 2)"},
      {"root times a difference of variables", "nrt(@ * (y - 2 * z) + 1, 2)"},
      {"root under a minimum", "nrt(min(@, 5) + 1, 2)"},
      {"root beside a shallower root", "nrt(@ + nrt(y, 2), 2)"},
      {"root of functions", "nrt(abs(sin(-@)) + 1, 2)"},
      {"root of an exponential of a power", "nrt(exp(@^3 * 0.5), 2)"},
  };
  const int depth = 1500;
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const std::string text =
        "DECL\n  float [0, 10] x, y, z;\nEXPR\n  " + nested(s.level, depth) + " <= 2;\n";
    CORVELParseTree tree(text.c_str(), false, false);
    std::vector<Node*>& parts = *tree.getTree();
    ASSERT_EQ(parts.size(), 1u);
    const std::size_t before = nodeCount(parts[0]);
    parts[0] = keepRootDomains(parts[0]);
    // The part, one copy of its outermost root and copies of the roots
    // beside the nesting: a copy per level would hold about depth / 2 times
    // the part.
    EXPECT_LE(nodeCount(parts[0]), 3 * before);
    EXPECT_LE(evenRootConjuncts(parts[0]), static_cast<std::size_t>(depth) + 1);
  }
}

}  // namespace
