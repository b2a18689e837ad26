/*
 * Turns the raw bytes of a statement file into UTF-8 text and reports which encoding they were
 * read as. decode_view picks UTF-16 from a byte-order mark, keeps valid UTF-8 as it is, and
 * otherwise reads the bytes as Windows-1252. Decoded text goes into a caller-owned string, so the
 * view it returns points either into that string or into the input. decode_statement then makes
 * sure its result owns the text.
 */
#include "ledger/statement_text.h"

#include "ledger/csv.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace {

// Picks a 1-to-4-byte form by range; for example, U+20AC is below 0x10000, so it becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Bytes 80-9F of Windows-1252; the five it leaves undefined keep their
// Latin-1 control code points.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void decode_1252(std::string_view bytes, std::string& out) {
  out.clear();
  // The extra eighth leaves room for high bytes, which grow to two or three bytes each.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b < 0xA0) {
      // Byte 0x80 reads entry 0 of the table, byte 0x9F entry 31.
      append_utf8(out, CP1252_HIGH[b - 0x80]);
    } else {
      // Bytes A0 to FF are their own code points; for example, 0xE9 becomes C3 A9.
      append_utf8(out, b);
    }
  }
}

void decode_utf16(std::string_view bytes, bool little_endian, std::string& out) {
  // An odd length is rejected before anything is written to `out`.
  if (bytes.size() % 2 != 0) throw Error("the UTF-16 text ends in half a character");
  out.clear();
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    // For example, the bytes 41 00 give the unit 0x0041 when little-endian and 0x4100 when
    // big-endian.
    return static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a whole second unit after it; otherwise it falls through to the
      // throw.
      if (i + 3 < bytes.size()) {
        const char16_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
          i += 2;
          continue;
        }
      }
      throw Error("the UTF-16 text holds a broken surrogate pair");
    }
    // A low surrogate with no high one before it is rejected in the same way.
    if (u >= 0xDC00 && u <= 0xDFFF) throw Error("the UTF-16 text holds a broken surrogate pair");
    append_utf8(out, u);
  }
}

}  // namespace

std::string_view encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8:
      return "UTF-8";
    case TextEncoding::utf16le:
      return "UTF-16LE";
    case TextEncoding::utf16be:
      return "UTF-16BE";
    case TextEncoding::windows1252:
      return "Windows-1252";
  }
  // Reached only by a value outside the listed enumerators.
  return "UTF-8";
}

namespace statement_text_detail {

DecodedView decode_view(std::string_view bytes, std::string& storage) {
  if (bytes.starts_with("\xFF\xFE")) {
    decode_utf16(bytes.substr(2), true, storage);
    return {csv::strip_bom(storage), TextEncoding::utf16le};
  }
  if (bytes.starts_with("\xFE\xFF")) {
    decode_utf16(bytes.substr(2), false, storage);
    return {csv::strip_bom(storage), TextEncoding::utf16be};
  }
  const std::string_view text = csv::strip_bom(bytes);
  // Valid UTF-8 is returned as a view into the input; `storage` is left untouched.
  if (!csv::find_invalid_utf8(text)) return {text, TextEncoding::utf8};
  decode_1252(text, storage);
  return {storage, TextEncoding::windows1252};
}

}  // namespace statement_text_detail

StatementText decode_statement(std::string_view bytes) {
  StatementText result;
  const auto decoded = statement_text_detail::decode_view(bytes, result.text);
  result.encoding = decoded.encoding;
  // When the view is not exactly `result.text` (it is the input, or a stripped part of it), the
  // text is copied; the temporary is built before the assignment, so a view into `result.text`
  // itself is read before it is replaced.
  if (decoded.text.data() != result.text.data() || decoded.text.size() != result.text.size()) {
    result.text = std::string(decoded.text);
  }
  return result;
}

}  // namespace hb::ledger
