// Live-node tracking.  A harness that regains control from a run ended in
// the middle of a pass (see corvel_exit_hook) can neither walk the parse
// trees, which may be half rewritten, nor reach the nodes that only the
// stopped pass or the parser's stack held.  With tracking on, every node is
// listed from its construction to its destruction, so that all of them can
// be freed one by one.  Off by default: a normal run never pays for it.
#ifndef OSPREL_LIVE_NODES_H
#define OSPREL_LIVE_NODES_H

#include <unordered_set>

namespace tovi_frontend {

class Node;

// The nodes alive while tracking is on; null while it is off.
extern std::unordered_set<Node*>* live_nodes;

// Turns tracking on for the rest of the process; nodes made before are not
// listed, so a harness calls this before its first run.
void trackLiveNodes();

// What a harness's exit hook throws where the program would end the process:
// the status the run ended with.
struct RunEnded {
  int status;
};

// Makes every end of a run (corvel_exit) throw RunEnded instead of ending the
// process, and turns tracking on: what a harness calls before its first run.
void endRunsByException();

// Empties the parser's formula parts, bounds, linking constraints and
// pending bounds without walking them, frees the define table, then deletes
// every node still alive.  Tracking must be on.
void deleteLiveNodes();

}  // namespace tovi_frontend

#endif
