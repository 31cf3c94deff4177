// Every node class of the formula tree.
#ifndef OSPREL_NODES_H
#define OSPREL_NODES_H

#include "node.h"
#include "boolexp.h"
#include "compexp.h"
#include "term.h"
#include "constants.h"
#include "variables.h"
#include "functions.h"
#include "polynomexp.h"

#endif
