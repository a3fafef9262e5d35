#pragma once
// A moment as the date tests write it: year, month, day and a time of day, as the library holds
// dates (days since 1899-12-30, the time of day as the fraction).
#include "foundation/text/DateTime.h"

namespace olvtest {

inline olv::TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return olv::ComposeDateTime(olv::EncodeDate(y, m, d), olv::EncodeTime(h, n, s, 0));
}

}  // namespace olvtest
