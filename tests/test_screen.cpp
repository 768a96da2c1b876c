#include <gtest/gtest.h>

#include "term/screen.h"

TEST(ColorSet, ParsesTheProgramsColourSets) {
  struct Case { const char* text; uint8_t standard, enhanced; };
  const Case cases[] = {
      {"7+/1,0/7,1/1,,0/7", 0x1F, 0x70},   // bright white on blue; black on white
      {"3+/1,0/7,1/1,,0/7", 0x1B, 0x70},   // bright cyan on blue
      {"GR+/1,0/7,1/1,,0/7", 0x1E, 0x70},  // yellow on blue
      {"R/W", 0x74, 0x70},
      {"W/N", 0x07, 0x70},
  };
  for (const auto& c : cases) {
    auto cs = wp::parse_colors(c.text);
    EXPECT_EQ(cs.standard(), c.standard) << c.text;
    EXPECT_EQ(cs.enhanced(), c.enhanced) << c.text;
  }
}
