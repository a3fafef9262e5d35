#pragma once
// The files the skin tests build packages from: the bytes of a text, and a BMP picture of one
// colour.
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/gfx/Bitmap.h"
#include "widgets/gfx/BmpFile.h"

namespace skintest {

inline std::vector<std::uint8_t> Of(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

inline std::vector<std::uint8_t> Bmp(int w, int h) {
  olv::TBitmap b(w, h, olv::TPixelFormat::pf24bit);
  b.Fill(olv::MakeColor(1, 2, 3));
  return olv::WriteBmp(b);
}

}  // namespace skintest
