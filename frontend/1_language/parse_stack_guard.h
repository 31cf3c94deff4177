#ifndef OSPREL_PARSE_STACK_GUARD_H
#define OSPREL_PARSE_STACK_GUARD_H

#include <exception>

// The guard of the parser's stacks (used by corvel_parser.y only).
//
// A parse that an error ends through the exit hook's exception (see
// corvel_exit_hook) leaves behind what only the parser holds: the names,
// numbers and probabilities on its stack and in the lookahead, and the
// stacks themselves once they outgrew their first entries.  The guard, put
// into the parse function by the initial action, frees them with the
// %destructor declarations of the grammar (via the parser's yydestruct),
// defined with the parse function, while the exception passes.  Nodes are left to the
// live-node tracking of such a harness (live_nodes.h).  A parse that
// returns has freed its own, and an action that ends the parse leaves its
// right-hand side values on the stack to the guard.
template <typename State, typename Value>
class ParseStackGuard {
 public:
  ParseStackGuard(State* const& bottom, const State* first, State* const& top, Value* const& values)
      : bottom_(bottom), first_(first), top_(top), values_(values), exceptions_(std::uncaught_exceptions()) {}
  ParseStackGuard(const ParseStackGuard&) = delete;
  ParseStackGuard& operator=(const ParseStackGuard&) = delete;
  ~ParseStackGuard();  // defined in corvel_parser.y, after the parse function

 private:
  State* const& bottom_;  // bottom of the state stack, moved when the stacks grow
  const State* first_;    // the stacks inside the parse function
  State* const& top_;     // top of the state stack
  Value* const& values_;  // top of the value stack, in step with top_
  int exceptions_;        // exceptions in flight when the parse began
};
// Closes the initial action's block, so that the guard lives as long as the
// parse function's stacks.
#define CORVEL_GUARD_PARSE_STACKS \
  }                               \
  ParseStackGuard<yy_state_t, YYSTYPE> parse_stack_guard(yyss, yyssa, yyssp, yyvsp); \
  {

#endif
