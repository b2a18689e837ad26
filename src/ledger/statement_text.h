#pragma once
// The text of a bank statement file as its bytes were written. Banks export
// UTF-8, UTF-8 with a byte-order mark, UTF-16 with a byte-order mark, or a
// single-byte Windows code page (a pound sign as the byte A3); all of them
// become UTF-8 here, and the caller is told which it was so the user can
// check the result.
#include <string>
#include <string_view>

namespace hb::ledger {

enum class TextEncoding { utf8, utf16le, utf16be, windows1252 };

// "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252".
[[nodiscard]] std::string_view encoding_name(TextEncoding encoding);

struct StatementText {
  std::string text = {};  // UTF-8, no byte-order mark
  TextEncoding encoding = TextEncoding::utf8;
};

// A statement file's raw bytes as UTF-8 text: a UTF-8 or UTF-16 byte-order
// mark says what the rest is; valid UTF-8 stays as it is; anything else is
// read as Windows-1252, which also covers ISO-8859-1's printable characters.
// NUL bytes are kept (the CSV reader refuses them: no encoding explains
// them). Throws hb::ledger::Error for UTF-16 that does not decode.
[[nodiscard]] StatementText decode_statement(std::string_view bytes);

namespace statement_text_detail {
// As decode_statement, but without a copy when the bytes are already UTF-8:
// the text is then a view into `bytes` (its byte-order mark dropped);
// otherwise it is a view of `storage`, which receives the decoded text.
struct DecodedView {
  std::string_view text;
  TextEncoding encoding = TextEncoding::utf8;
};
[[nodiscard]] DecodedView decode_view(std::string_view bytes, std::string& storage);
}  // namespace statement_text_detail

}  // namespace hb::ledger
