/*
 * Turns text into its displayable form one byte at a time through a four-byte buffer, keeping no
 * state between bytes.
 */
#include "base/shown_text.h"

size_t ShowByte(char c, char (&shown)[kMostShownBytes]) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Unsigned, so bytes from 0x80 up, as in UTF-8, pass the test below unchanged.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte != 0x7F) {
    shown[0] = c;
    return 1;
  }
  shown[0] = '\\';
  if (c == '\n' || c == '\t' || c == '\r') {
    shown[1] = c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
    return 2;
  }
  shown[1] = 'x';
  // High four bits first: 0x1B ends as \x1b.
  shown[2] = kHex[byte >> 4];
  shown[3] = kHex[byte & 15];
  return 4;
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char shown[kMostShownBytes];
  // ShowByte fills the buffer before append reads it.
  for (const char c : text) out.append(shown, ShowByte(c, shown));
  return out;
}
