#include <brotli/decode.h>

#include "context.h"

namespace tovrik {

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const AssetRecord> records, AssetFinder find,
                                       std::span<const std::string_view> script_digests)
    : records_(records), find_(find), script_digests_(script_digests) {}

namespace {

// Reads a Brotli stream's header bits from the least significant end of each byte.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // False when the stream ends first.
  bool get(int count, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i, ++bit_) {
      if (bit_ / 8 >= bytes_.size()) return false;
      value |= static_cast<std::uint32_t>((bytes_[bit_ / 8] >> (bit_ % 8)) & 1u) << i;
    }
    return true;
  }
  // Skips to the next byte; the skipped bits must be zero.
  bool align() {
    while (bit_ % 8 != 0) {
      std::uint32_t b = 0;
      if (!get(1, b) || b != 0) return false;
    }
    return true;
  }
  std::size_t byte() const { return bit_ / 8; }
  void skip_bytes(std::size_t n) { bit_ += n * 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bit_ = 0;
};

// The plain bytes of a stream made of one uncompressed meta-block and the empty last
// one (RFC 7932, sections 9.1 and 9.2), or nullopt for any other stream.
std::optional<std::span<const std::uint8_t>> single_stored_block(std::span<const std::uint8_t> stream,
                                                                 std::size_t plain_size) {
  BitReader bits(stream);
  std::uint32_t v = 0;
  // Window size: only its encoding matters here.
  if (!bits.get(1, v)) return std::nullopt;
  if (v == 1) {
    if (!bits.get(3, v)) return std::nullopt;
    if (v == 0) {
      if (!bits.get(3, v) || v == 1) return std::nullopt;  // 1 marks the large-window format
    }
  }
  std::uint32_t is_last = 0, nibbles = 0, uncompressed = 0;
  if (!bits.get(1, is_last) || is_last == 1) return std::nullopt;
  if (!bits.get(2, nibbles) || nibbles == 3) return std::nullopt;  // 3 is a metadata block
  std::uint32_t length_minus_one = 0;
  if (!bits.get(static_cast<int>(4 * (nibbles + 4)), length_minus_one)) return std::nullopt;
  if (nibbles > 0 && (length_minus_one >> (4 * (nibbles + 3))) == 0) return std::nullopt;  // a zero top nibble
  if (!bits.get(1, uncompressed) || uncompressed != 1 || !bits.align()) return std::nullopt;
  const std::size_t length = std::size_t{length_minus_one} + 1;
  const std::size_t start = bits.byte();
  if (length != plain_size || start + length > stream.size()) return std::nullopt;
  bits.skip_bytes(length);
  std::uint32_t last = 0, empty = 0;
  if (!bits.get(1, last) || last != 1 || !bits.get(1, empty) || empty != 1) return std::nullopt;
  // Nothing may follow but the padding of the last byte.
  if (bits.byte() + 1 != stream.size() || !bits.align()) return std::nullopt;
  return stream.subspan(start, length);
}

}  // namespace

const AssetRecord* EmbeddedAssetTable::record(std::string_view key) const {
  const AssetRecord* found = find_ ? find_(key) : nullptr;
  return found && found->key == key ? found : nullptr;
}

bool EmbeddedAssetTable::contains(std::string_view key) const { return record(key) != nullptr; }

std::optional<std::span<const std::uint8_t>> EmbeddedAssetTable::stored_bytes(std::string_view key) const {
  const AssetRecord* found = record(key);
  if (!found || found->plain_size == 0) return std::nullopt;
  return single_stored_block(found->stream, found->plain_size);
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::lookup(std::string_view key) const {
  const AssetRecord* record = this->record(key);
  if (!record) return std::nullopt;

  // The plain size is known from the build, so one buffer of exactly that size takes
  // the whole stream; a stream that would overflow it, or end short, is damaged.
  std::vector<std::uint8_t> out(record->plain_size);
  std::uint8_t spare = 0;
  std::size_t size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(record->stream.size(), record->stream.data(), &size,
                                                             out.empty() ? &spare : out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != out.size()) return std::nullopt;
  return out;
}

}  // namespace tovrik
