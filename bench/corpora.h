// SPDX-License-Identifier: MIT
#pragma once

// The texts that the input benchmarks convert, each a repeated unit of one kind of writing.
// bench/node_vm_peer.js holds the same units: a note's content is the unit repeated while the
// whole fits in 2 KiB of UTF-8, padded with "x" to exactly 2 KiB.

#include <string>
#include <string_view>
#include <vector>

namespace quillantra::bench {

struct Corpus {
  const char* name;
  std::string_view unit;
};

// The units both sets of corpora share.
inline constexpr std::string_view kAsciiUnit = "The quick brown fox jumps over. ";
// Cyrillic, Japanese and emoji mixed within one note: two-, three- and four-byte sequences,
// little ASCII, the script changing every few characters.
inline constexpr std::string_view kMixedUnit =
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
    "\x83\x88 "
    "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 ";
// Mostly ASCII with accented letters (two-byte sequences among one-byte ones).
inline constexpr std::string_view kLatinUnit =
    "Caf\xC3\xA9 na\xC3\xAFve Stra\xC3\x9F"
    "e \xE2\x80\x93 \xC3\xBCn\xC3\xAF"
    "c\xC3\xB6"
    "d\xC3\xA9 ";

// Well-formed UTF-8 only: these are the texts a host hands over.
inline const std::vector<Corpus>& noteCorpora() {
  static const std::vector<Corpus> corpora = {
      {"ascii", kAsciiUnit},
      {"latin", kLatinUnit},
      {"multibyte", kMixedUnit},
  };
  return corpora;
}

// The converter's corpora: each kind of writing on its own, the scripts mixed, and ill-formed
// bytes.
inline const std::vector<Corpus>& converterCorpora() {
  static const std::vector<Corpus> corpora = {
      {"ascii", kAsciiUnit},
      {"latin", kLatinUnit},
      {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! "},
      {"cjk",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
       "\x83\x88\xE3\x80\x82"},
      {"emoji", "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9F\x90\x8D\xF0\x9F\x9A\x80 "},
      {"mixed", kMixedUnit},
      // Stray continuation bytes, cut sequences, overlong forms, encoded surrogates.
      {"ill-formed",
       "ab\x80\xBF"
       "c\xE2\x82"
       "d\xC0\xAF"
       "e\xED\xA0\x80"
       "f\xF0\x9F\x98"
       "g\xFF "},
  };
  return corpora;
}

// The unit repeated while it fits in `bytes`, padded with "x" to exactly that size.
inline std::string repeatedText(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  text.append(bytes - text.size(), 'x');
  return text;
}

}  // namespace quillantra::bench
