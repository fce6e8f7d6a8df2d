/*
 * Keeps at most one Calculator in an owning static slot that the functions here reach through
 * Slot(); moving the pointer out leaves null, which IsCalculatorWaiting tests.
 */
#include "app/CalculatorHandOver.h"

#include "engine/Calculator.h"

namespace app {

namespace {

std::unique_ptr<engine::Calculator>& Slot() {
  static std::unique_ptr<engine::Calculator> slot;
  return slot;
}

}  // namespace

void HandOverCalculator(std::unique_ptr<engine::Calculator> calculator) {
  Slot() = std::move(calculator);
}

std::unique_ptr<engine::Calculator> TakeHandedOverCalculator() {
  return std::move(Slot());
}

void DiscardHandedOverCalculator() {
  Slot().reset();
}

bool IsCalculatorWaiting() {
  return Slot() != nullptr;
}

}  // namespace app
