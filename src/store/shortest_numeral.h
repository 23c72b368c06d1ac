// Doubles as the shortest JSON numeral that reads back as the same double.
#pragma once

#include <cstddef>
#include <string>

namespace tovrik {

// The most bytes a numeral takes ("-0.000001" and 17 digits, say).
inline constexpr std::size_t shortest_numeral_max_size = 32;

// Writes a finite double at `out` and answers the end of what it wrote: the fewest
// significant digits that give the value back, laid out as JavaScript lays out a number
// (plain digits from 1e-6 up to 1e21, else one digit, the rest after a point and an
// exponent), but with no "+" in the exponent and plain digits for a whole number only
// where they read back as an integer of the very same value, that is within the 64-bit
// range. Negative zero is "-0.0", so that it stays a double of its sign. `out` must have
// room for shortest_numeral_max_size bytes.
char* write_shortest_numeral(char* out, double value);

// The same, appended to `out`.
void append_shortest_numeral(std::string& out, double value);

}  // namespace tovrik
