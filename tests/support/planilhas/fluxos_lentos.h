#pragma once

// Workbooks whose sheet part is a deflate stream made to be slow to inflate. No sheet is made of
// 'A's: the read ends in a refusal once the part is out.

#include <cstddef>
#include <string>

namespace quinzola::teste {

// The minimal workbook's parts, its sheet replaced by `tamanho` bytes of 'A' deflated as one
// literal and then matches of three bytes at distance 1, each coded in 24 bits (12-bit codes
// for its length and for its distance, both needing a second table lookup): as long as its
// output, and some 3 ns a byte to inflate, the most found per byte out.
std::string planilha_inflar_lento(std::size_t tamanho);

// The same, the sheet about `tamanho` bytes of 'A' (one, then a multiple of three) in dynamic
// blocks of five matches each, every one with its own code: a stream about as long as its
// output that makes an inflater rebuild its tables every dozen bytes, some 100 ns a byte of
// stream for libdeflate, the most found per byte in.
std::string planilha_blocos_minusculos(std::size_t tamanho);

} // namespace quinzola::teste
