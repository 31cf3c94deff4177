// Input bytes echoed in messages: the scanner's error on an unreadable
// character and the error report's token text.
#include <string>

#include "corvel_parser.h"

std::string printableBytes(const char* bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}
