#include "shortest_numeral.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace tovrik {
namespace {

// A finite nonzero double's shortest digits: value = 0.d1d2...dk x 10^point.
struct Digits {
  char digits[20];
  int count;
  int point;
};

Digits shortest_digits(double magnitude) {
  // The standard's shortest form in scientific layout: d[.ddd]e(+|-)xx.
  char text[40];
  const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  Digits d{};
  const char* p = text;
  d.digits[d.count++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) d.digits[d.count++] = *p;
  }
  ++p;  // the 'e'
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
  d.point = exponent + 1;
  return d;
}

void append_exponent_form(std::string& out, const Digits& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, d.count - 1);
  }
  out += 'e';
  char exponent[8];
  out.append(exponent, std::to_chars(exponent, exponent + sizeof exponent, d.point - 1).ptr);
}

// The whole number's exact digits if its shortest digits, filled up with zeros, spell
// them and it lies in the 64-bit range of its sign; otherwise nothing is appended.
bool append_exact_integer(std::string& out, double magnitude, bool negative, const Digits& d) {
  constexpr double two_to_64 = 18446744073709551616.0;
  if (d.point > 20 || magnitude >= two_to_64) return false;
  const auto exact = static_cast<std::uint64_t>(magnitude);
  if (negative && exact > (std::uint64_t{1} << 63)) return false;
  char text[24];
  const std::size_t length = std::to_chars(text, text + sizeof text, exact).ptr - text;
  const std::string_view written(text, length);
  if (length != static_cast<std::size_t>(d.point) ||
      written.substr(0, d.count) != std::string_view(d.digits, d.count) ||
      written.find_first_not_of('0', d.count) != std::string_view::npos) {
    return false;
  }
  out += written;
  return true;
}

}  // namespace

void append_shortest_numeral(std::string& out, double value) {
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0";
    return;
  }
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  const Digits d = shortest_digits(magnitude);
  if (negative) out += '-';
  if (d.point >= d.count) {
    if (!append_exact_integer(out, magnitude, negative, d)) append_exponent_form(out, d);
  } else if (d.point > 0) {
    out.append(d.digits, d.point);
    out += '.';
    out.append(d.digits + d.point, d.count - d.point);
  } else if (d.point > -6) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out.append(d.digits, d.count);
  } else {
    append_exponent_form(out, d);
  }
}

}  // namespace tovrik
