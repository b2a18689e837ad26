#pragma once
// A file's bytes read and written whole, for tests that compare files byte
// for byte or plant one.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace hb::test {

// Empty when the file cannot be read.
inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace hb::test
