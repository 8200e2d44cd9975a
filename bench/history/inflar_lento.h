#pragma once

// A workbook whose sheet part is the slowest deflate stream the reader inflates in one call.

#include <cstddef>
#include <string>

namespace quinzola::bench {

// The minimal workbook's parts, its sheet replaced by `tamanho` bytes of 'A' deflated as one
// literal and then matches of three bytes at distance 1, each coded in 24 bits (12-bit codes
// for its length and for its distance, both needing a second table lookup): as long as its
// output, so still inflated in one call when `tamanho` is within the reader's limit for that,
// and some 3 ns a byte to inflate, the most found for such a stream. No sheet is made of 'A's:
// the read ends in a refusal once the part is out.
std::string planilha_inflar_lento(std::size_t tamanho);

} // namespace quinzola::bench
