// Business periods: the worked examples, and the invariants that every period of every kind
// contains its date and ends where the next one starts, also before 1899-12-30.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/DateTime.h"
#include "foundation/expr/OlvBTime.h"
#include "tests/foundation/DateTimeAt.h"

using namespace olv;

namespace {

using olvtest::At;

// One expectation: a period kind's name, a date, and the start and end that PeriodStart and
// PeriodEnd should give for it. The end is the next period's start, not the period's last moment.
struct PeriodCase {
  const char* name;
  TDateTime date;
  TDateTime start;
  TDateTime end;
};

TEST(BusinessPeriods, WorkedExamples) {
  // The expected periods contain their dates: with "三天" the date 7.5 falls in 6.0 to 9.0, since 6
  // is the largest multiple of 3 not above 7.5. For -1.25, floor(-1.25 / 3) = -1 gives a start of
  // -3.0 rather than 0.0.
  const PeriodCase cases[] = {
      {"季", At(2004, 5, 17, 10, 30), At(2004, 4, 1), At(2004, 7, 1)},
      {"周", At(2004, 6, 16), At(2004, 6, 13), At(2004, 6, 20)},
      {"周", At(2004, 2, 1), At(2004, 2, 1), At(2004, 2, 8)},
      {"周", At(2004, 1, 30), At(2004, 1, 25), At(2004, 2, 1)},
      {"两年", At(2005, 3, 1), At(2004, 1, 1), At(2006, 1, 1)},
      {"旬", At(2004, 5, 25), At(2004, 5, 21), At(2004, 6, 1)},
      {"旬", At(2004, 5, 11), At(2004, 5, 11), At(2004, 5, 21)},
      {"半月", At(2004, 2, 20), At(2004, 2, 16), At(2004, 3, 1)},
      {"半月", At(2004, 2, 15, 23), At(2004, 2, 1), At(2004, 2, 16)},
      {"年", At(2004, 12, 31, 23, 59), At(2004, 1, 1), At(2005, 1, 1)},
      {"半年", At(2004, 7, 1), At(2004, 7, 1), At(2005, 1, 1)},
      {"双月", At(2004, 4, 30), At(2004, 3, 1), At(2004, 5, 1)},
      {"月", At(2004, 2, 29, 12), At(2004, 2, 1), At(2004, 3, 1)},
      {"天", At(2004, 2, 29, 12), At(2004, 2, 29), At(2004, 3, 1)},
      {"不定", At(2004, 2, 29, 12), At(2004, 2, 29), At(2004, 3, 1)},
      {"十年", At(2004, 2, 29), At(2000, 1, 1), At(2010, 1, 1)},
      {"三天", 7.5, 6.0, 9.0},                 // N-day periods start on day numbers divisible by N
      {"nonexistent", At(2004, 2, 29, 12), At(2004, 2, 29), At(2004, 3, 1)},  // unknown: a day
      // Before 1899-12-30: floor division keeps the calendar's periods.
      {"周", At(1899, 12, 29, 6), At(1899, 12, 24), At(1899, 12, 31)},
      {"两年", At(1899, 5, 1), At(1898, 1, 1), At(1900, 1, 1)},
      {"三天", -1.25, -3.0, 0.0},
  };
  // PeriodStart and PeriodEnd overwrite their argument, so each gets its own copy of the date.
  for (const auto& c : cases) {
    TDateTime s = c.date, e = c.date;
    PeriodStart(s, c.name);
    PeriodEnd(e, c.name);
    EXPECT_EQ(s, c.start) << c.name << " " << DateTimeToStr(c.date);
    EXPECT_EQ(e, c.end) << c.name << " " << DateTimeToStr(c.date);
  }
}

TEST(BusinessPeriods, ListHoldsTheTwentyThreeKindsWeeksFromSunday) {
  const auto& list = PeriodList();
  // PeriodList must hold exactly kPeriodKindCount entries in the same order as PeriodKindName, and
  // FindPeriod must map each name back to its index.
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kPeriodKindCount));
  for (int k = 0; k < kPeriodKindCount; ++k) {
    EXPECT_EQ(list[k]->PerName, PeriodKindName(k));
    int kind = -1;
    TDateTime offset = 0;
    ASSERT_TRUE(FindPeriod(PeriodKindName(k), kind, offset));
    EXPECT_EQ(kind, k);
    // The test requires the offset FindPeriod reports to be 3.0 for kind 8 and 2.0 for every other
    // kind.
    EXPECT_EQ(offset, k == 8 ? 3.0 : 2.0);
  }
  // An unknown name yields kind 0, not an error.
  EXPECT_EQ(KindIndexOfName("nothing"), 0);
}

// Dates every 29 hours from 1899 to 2100 (every hour of the day and every weekday come round).
TEST(BusinessPeriods, EveryDateLiesInItsPeriodAndPeriodsJoin) {
  for (int k = 0; k < kPeriodKindCount; ++k) {
    const std::string name(PeriodKindName(k));
    // Dates are stepped and compared as LinearDateTime values. Below zero the raw value's fraction
    // still counts forward within its day (-1.25 is 06:00 on 1899-12-29), so raw values do not
    // sort by time.
    const double first = LinearDateTime(At(1899, 1, 1)), last = LinearDateTime(At(2100, 12, 31));
    for (double lin = first; lin < last; lin += 29.0 / 24) {
      const TDateTime d = FromLinearDateTime(lin);
      TDateTime s = d, e = d;
      PeriodStart(s, name);
      PeriodEnd(e, name);
      const double ls = LinearDateTime(s), le = LinearDateTime(e);
      // Each period is half open: its start is at or before the date, and its end is strictly
      // after it.
      ASSERT_LE(ls, lin) << name << " " << DateTimeToStr(d);
      ASSERT_LT(lin, le) << name << " " << DateTimeToStr(d);
      // Periods join without gaps or overlap: the end is itself a period start, and the end of the
      // start's period is the same end.
      TDateTime next = e;
      PeriodStart(next, name);
      ASSERT_EQ(next, e) << name << " " << DateTimeToStr(d);
      TDateTime again = s;
      PeriodEnd(again, name);
      ASSERT_EQ(again, e) << name << " " << DateTimeToStr(d);
    }
  }
}

TEST(BusinessPeriods, ShiftedCalendarMovesStartsByTheOffset) {
  // A financial year starting on April 1st at 06:00.
  const TDateTime offset = At(1900, 4, 1, 6);
  // Kind 1 with this offset gives years running from April 1st 06:00, so 2004-03-31 and 2004-04-01
  // 05:00 still lie in the year that began 2003-04-01 06:00.
  EXPECT_EQ(PeriodStartOf(At(2004, 3, 31, 12), 1, offset), At(2003, 4, 1, 6));
  EXPECT_EQ(PeriodEndOf(At(2004, 3, 31, 12), 1, offset), At(2004, 4, 1, 6));
  EXPECT_EQ(PeriodStartOf(At(2004, 4, 1, 5), 1, offset), At(2003, 4, 1, 6));
  EXPECT_EQ(PeriodStartOf(At(2004, 4, 1, 7), 1, offset), At(2004, 4, 1, 6));
  // Months starting on the 16th.
  const TDateTime mid = At(1900, 1, 16);
  // Kind 5 with the 16th as offset gives months from the 16th, so March 10th falls in the one from
  // February 16th to March 16th.
  EXPECT_EQ(PeriodStartOf(At(2004, 3, 10), 5, mid), At(2004, 2, 16));
  EXPECT_EQ(PeriodEndOf(At(2004, 3, 10), 5, mid), At(2004, 3, 16));
}

}  // namespace
