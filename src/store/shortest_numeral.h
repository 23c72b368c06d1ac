// Doubles as the shortest JSON numeral that reads back as the same double.
#pragma once

#include <string>

namespace tovrik {

// Appends a finite double: the fewest significant digits that give the value back, laid
// out as JavaScript lays out a number (plain digits from 1e-6 up to 1e21, else one digit,
// the rest after a point and an exponent), but with no "+" in the exponent and plain
// digits for a whole number only where they read back as an integer of the very same
// value, that is within the 64-bit range. Negative zero is "-0.0", so that it stays a
// double of its sign.
void append_shortest_numeral(std::string& out, double value);

}  // namespace tovrik
