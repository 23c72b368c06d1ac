#include "text_output.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrik {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// True if any byte of the word is a control character, '"' or '\\'. A byte from 0x80 up
// (part of a UTF-8 sequence) never counts.
template <typename Word>
bool needs_escape_in(Word w) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101), highs = static_cast<Word>(0x8080808080808080);
  auto zero_byte = [](Word x) { return static_cast<Word>((x - ones) & ~x & highs); };
  const Word control = static_cast<Word>((w - 0x20 * ones) & ~w & highs);
  return (control | zero_byte(w ^ static_cast<Word>('"' * ones)) | zero_byte(w ^ static_cast<Word>('\\' * ones))) != 0;
}

template <typename Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename Word>
void store(char* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

// Copies a run of fewer than `block` bytes that needs no escape as two words that may
// overlap; answers false, copying nothing, if some byte needs one.
template <typename Word>
bool copy_short_run(const char* in, std::size_t n, char* out) {
  const Word head = load<Word>(in), tail = load<Word>(in + n - sizeof(Word));
  if (needs_escape_in(head) || needs_escape_in(tail)) return false;
  store(out, head);
  store(out + n - sizeof(Word), tail);
  return true;
}

// Room for a block store behind the last byte written, so that runs are copied in whole
// blocks whatever their length.
constexpr std::size_t block = 16;

// Copies bytes from `in` to `out` until one needs an escape or `stop` is reached; answers
// how many were copied. Up to `block` bytes behind those may be overwritten in `out`.
std::size_t copy_plain_run(const char* in, const char* stop, char* out) {
  const char* const start = in;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  auto escapes = [&](__m128i bytes) {
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, special)));
  };
  while (stop - in >= static_cast<std::ptrdiff_t>(block)) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    if (const unsigned mask = escapes(bytes)) return static_cast<std::size_t>(in - start) + __builtin_ctz(mask);
    in += block;
    out += block;
  }
  // The last block of a long run ends at its end and overlaps bytes already copied.
  if (in != stop && in - start >= static_cast<std::ptrdiff_t>(block) - (stop - in)) {
    const std::size_t back = block - static_cast<std::size_t>(stop - in);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stop - block));
    if (escapes(bytes) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out - back), bytes);
      return static_cast<std::size_t>(stop - start);
    }
  }
#endif
  const std::size_t left = static_cast<std::size_t>(stop - in);
  if (left >= 8 && left < 16 && copy_short_run<std::uint64_t>(in, left, out)) return static_cast<std::size_t>(stop - start);
  if (left >= 4 && left < 8 && copy_short_run<std::uint32_t>(in, left, out)) return static_cast<std::size_t>(stop - start);
  while (in < stop && !needs_escape(static_cast<unsigned char>(*in))) *out++ = *in++;
  return static_cast<std::size_t>(in - start);
}

}  // namespace

TextOutput::TextOutput(std::string& out, std::size_t from)
    : out_(out), cursor_(out.data() + from), end_(out.data() + out.size()) {}

void TextOutput::grow(std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(cursor_ - out_.data());
  // The whole capacity first, then doubling, so that a reserved string is never moved.
  std::size_t size = out_.capacity();
  if (size < used + n) size = std::max(used + n, 2 * size);
  out_.resize_and_overwrite(size, [](char*, std::size_t length) { return length; });
  cursor_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void TextOutput::finish() {
  out_.resize(static_cast<std::size_t>(cursor_ - out_.data()));
  end_ = cursor_;
}

void TextOutput::json_string(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* in = s.data();
  const char* const stop = in + s.size();
  room(s.size() + 2 + block);
  put('"');
  for (;;) {
    const std::size_t run = copy_plain_run(in, stop, cursor_);
    in += run;
    cursor_ += run;
    if (in == stop) break;
    // The escape and the rest of the string, should no other escape come.
    room(6 + static_cast<std::size_t>(stop - in) + 1 + block);
    const unsigned char c = static_cast<unsigned char>(*in++);
    switch (c) {
      case '"': put("\\\""); break;
      case '\\': put("\\\\"); break;
      case '\b': put("\\b"); break;
      case '\f': put("\\f"); break;
      case '\n': put("\\n"); break;
      case '\r': put("\\r"); break;
      case '\t': put("\\t"); break;
      default:
        put("\\u00");
        put(hex[c >> 4]);
        put(hex[c & 0xF]);
    }
  }
  put('"');
}

}  // namespace tovrik
