// Free printing helpers of the solver.
#ifndef OSPREL_TOVI_PRINT_H
#define OSPREL_TOVI_PRINT_H

#include <ostream>
#include <vector>

#include "aux_rounding.h"
#include "tovi_types.h"

class variable;

// Largest number of significant digits that `print_rounded_number` writes
// for a finite value below 1e18: beyond it a long double no longer carries
// the decimals, so the requested count is reduced to what it can hold.
constexpr aux::card max_rounded_digits = 18;

// Writes x rounded down (down true) or up to `decimals` decimals.  The
// rounding is done under the directed mode, which stays set afterwards; the
// text is written under round-to-nearest with the stream precision set to the
// integer digits plus the decimals (the precision stays set).  Infinite values
// print as "inf" / "-inf".
void print_rounded_number(long_real x, aux::card decimals, bool down, std::ostream& os);

// Writes v as the shortest decimal (at most 17 significant digits) that the
// model reader turns back into v when it rounds the exact decimal toward
// `read_dir` to a double: a declared lower end is read rounded down, an upper
// end rounded up, any other number to nearest.  The text is plain decimal
// ("12", "-0.25", "0.001") where that takes at most 18 digits, else
// scientific ("1.5e-30"); infinite values print as "inf" / "-inf".  Uses MPFR
// with explicit directions, so the rounding mode in force plays no part.
void print_round_trip_number(double v, aux::dir read_dir, std::ostream& os);

// ">", ">=", "<", "<=" or "=" to standard output.
void print_relation(rel_op op);
void print_relation(rel_op op, std::ostream& os);

// "d" and the bit pattern of v; a NaN is reported and ends the program.
void print_double_checked(double v);

// Each variable's name followed by a blank.
void print_variable_names(const std::vector<variable*>& vars);

#endif
