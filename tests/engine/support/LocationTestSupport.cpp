/*
 * Turns a location's frame into one line of text, so that two frames can be compared, or held
 * against an oracle's answer, as strings.
 */
#include "LocationTestSupport.h"

#include <cstdio>
#include <vector>

#include "FixedTestSupport.h"

namespace engine {

namespace fixedtest {

std::unique_ptr<FractalLocation> MakeLocation(int width, int height) {
  auto location = std::make_unique<FractalLocation>();
  location->SetGridSize(width, height);
  return location;
}

std::string FrameText(const FractalLocation& l) {
  char head[200];
  // 17 significant digits tell any two different doubles apart, so rotations that differ in the
  // last bit give different text.
  std::snprintf(head, sizeof(head), "%d %d %d %d %.17g %.17g %d", l.gridWidth, l.gridHeight,
                l.symmetryRow, l.symmetryColumn, l.zoomCount, l.rotation, l.precisionBits);
  std::string text = head;
  for (const FixedNumber* number :
       {&l.upperLeftX, &l.upperLeftY, &l.upperRightX, &l.upperRightY, &l.bottomRightX,
        &l.bottomRightY, &l.juliaX, &l.juliaY, &l.columnStepX, &l.columnStepY, &l.rowStepX,
        &l.rowStepY, &l.snapOffsetX, &l.snapOffsetY}) {
    text += " " + Hex(ValueOf(*number));
  }
  return text;
}

std::string WordsText(const FixedNumber::Word* words, int n) {
  FixedNumber number;
  // The count comes first, since Value() depends on it to find where the n words start.
  number.count = n;
  std::copy(words, words + n, number.Value());
  return Hex(ValueOf(number));
}

}  // namespace fixedtest

}  // namespace engine
