#include "shortest_numeral.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace tovrik {
namespace {

// A finite nonzero double's shortest digits: value = 0.d1d2...dk x 10^point.
struct Digits {
  char digits[20];
  int count;
  int point;
};

// The digits of a decimal with few of them, such as most numbers people write, found
// cheaply: the smallest k for which some integer m, m / 10^k, reads back as the value.
// With m below 2^50 the value times 10^k lies within 1/4 of m, so that m is the only
// candidate at that k, and a smaller k would have fewer digits; so these are the
// shortest digits. Answers false where it cannot tell.
bool few_digits(double magnitude, Digits& d) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr double limit = 1125899906842624.0;  // 2^50
  for (int k = 0; k < static_cast<int>(std::size(powers)); ++k) {
    const double scaled = magnitude * powers[k];
    if (scaled >= limit) return false;
    const double m = std::floor(scaled + 0.5);
    if (m == 0 || m / powers[k] != magnitude) continue;
    char text[24];
    const int length = static_cast<int>(std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(m)).ptr - text);
    int count = length;
    while (count > 1 && text[count - 1] == '0') --count;
    std::memcpy(d.digits, text, count);
    d.count = count;
    d.point = length - k;
    return true;
  }
  return false;
}

Digits shortest_digits(double magnitude) {
  Digits d{};
  if (few_digits(magnitude, d)) return d;
  // The standard's shortest form in scientific layout: d[.ddd]e(+|-)xx.
  char text[40];
  const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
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

char* copy(char* out, const char* from, std::size_t n) {
  std::memcpy(out, from, n);
  return out + n;
}

char* write_exponent_form(char* out, const Digits& d) {
  *out++ = d.digits[0];
  if (d.count > 1) {
    *out++ = '.';
    out = copy(out, d.digits + 1, d.count - 1);
  }
  *out++ = 'e';
  return std::to_chars(out, out + 8, d.point - 1).ptr;
}

// The whole number's exact digits if its shortest digits, filled up with zeros, spell
// them and it lies in the 64-bit range of its sign; otherwise nothing is written.
char* write_exact_integer(char* out, double magnitude, bool negative, const Digits& d) {
  constexpr double two_to_64 = 18446744073709551616.0;
  if (d.point > 20 || magnitude >= two_to_64) return nullptr;
  const auto exact = static_cast<std::uint64_t>(magnitude);
  if (negative && exact > (std::uint64_t{1} << 63)) return nullptr;
  char text[24];
  const std::size_t length = std::to_chars(text, text + sizeof text, exact).ptr - text;
  const std::string_view written(text, length);
  if (length != static_cast<std::size_t>(d.point) ||
      written.substr(0, d.count) != std::string_view(d.digits, d.count) ||
      written.find_first_not_of('0', d.count) != std::string_view::npos) {
    return nullptr;
  }
  return copy(out, text, length);
}

}  // namespace

char* write_shortest_numeral(char* out, double value) {
  if (value == 0.0) return std::signbit(value) ? copy(out, "-0.0", 4) : copy(out, "0", 1);
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  const Digits d = shortest_digits(magnitude);
  if (negative) *out++ = '-';
  if (d.point >= d.count) {
    char* end = write_exact_integer(out, magnitude, negative, d);
    return end != nullptr ? end : write_exponent_form(out, d);
  }
  if (d.point > 0) {
    out = copy(out, d.digits, d.point);
    *out++ = '.';
    return copy(out, d.digits + d.point, d.count - d.point);
  }
  if (d.point > -6) {
    out = copy(out, "0.", 2);
    std::memset(out, '0', static_cast<std::size_t>(-d.point));
    out += -d.point;
    return copy(out, d.digits, d.count);
  }
  return write_exponent_form(out, d);
}

void append_shortest_numeral(std::string& out, double value) {
  char text[shortest_numeral_max_size];
  out.append(text, write_shortest_numeral(text, value));
}

}  // namespace tovrik
