// Live-node tracking and the release of every node of an ended run.
#include "live_nodes.h"

#include <cassert>
#include <vector>

#include "corvel_parser.h"

namespace tovi_frontend {

std::unordered_set<Node*>* live_nodes = nullptr;

void trackLiveNodes() {
  if (live_nodes == nullptr) live_nodes = new std::unordered_set<Node*>();
}

namespace {
void throwRunEnded(int status) { throw RunEnded{status}; }
}  // namespace

void endRunsByException() {
  corvel_exit_hook = throwRunEnded;
  trackLiveNodes();
}

void deleteLiveNodes() {
  assert(live_nodes != nullptr);
  // The define table's terms are whole: no pass rewrites them.
  CorvelDefineMap.clear();
  corvel_parse_tree.clear();
  bounds.clear();
  help_nodes.clear();
  last_lower_bound = nullptr;
  last_upper_bound = nullptr;
  // A node's destructor deletes only its own child list, never a child.
  const std::vector<Node*> nodes(live_nodes->begin(), live_nodes->end());
  for (Node* node : nodes) delete node;
  assert(live_nodes->empty());
}

}  // namespace tovi_frontend
