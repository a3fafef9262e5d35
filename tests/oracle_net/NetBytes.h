#pragma once
// Byte strings as the wire tests write them: the bytes of a text, and pieces joined in order.
#include <initializer_list>
#include <string>

#include "tools/fake_listener/FakeWire.h"

namespace nettest {

inline ora::fake::Bytes Text(const std::string& s) { return ora::fake::Bytes(s.begin(), s.end()); }

inline ora::fake::Bytes Join(std::initializer_list<ora::fake::Bytes> parts) {
  ora::fake::Bytes out;
  for (const ora::fake::Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace nettest
