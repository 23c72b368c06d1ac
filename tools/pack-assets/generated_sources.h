// The files the packer writes into the build tree for the context library.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

struct PackedEntry {
  std::string key;
  std::size_t offset = 0;  // of its stream in the blob
  std::size_t stored_size = 0;
  std::size_t plain_size = 0;
};

struct PackedTable {
  std::vector<PackedEntry> entries;  // in walk order
  std::vector<std::string> script_digests;
  std::vector<std::uint8_t> blob;  // every distinct stream, one after the other
  std::vector<std::uint8_t> window_icon;  // 32 x 32 RGBA
};

// The gperf input that maps each key to its entry's position.
std::string gperf_input(const PackedTable& table);

// The assembly file that embeds the blob; it names the blob's digest so that a
// changed blob changes this file and the object is rebuilt. The blob is named bare
// and found through the assembler's include path, so the file holds no folder.
std::string assembly_source(const PackedTable& table, std::string_view blob_name);

// The C++ source with the table record around the gperf lookup.
std::string table_source(const PackedTable& table, const std::string& gperf_output);

// Writes `text` unless the file already holds exactly it, so an unchanged page folder
// rebuilds nothing downstream.
std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace pack
