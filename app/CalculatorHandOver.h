// The formula the new-fractal chooser picked, waiting for the document that
// the application creates next: the chooser puts it here, that document's
// constructor takes it. User-interface thread only.
#pragma once

#include <memory>

namespace engine {
class Calculator;
}

namespace app {

// Puts the Calculator into the hand-over; one still waiting is deleted.
void HandOverCalculator(std::unique_ptr<engine::Calculator> calculator);
// The waiting Calculator, or null; the hand-over is empty afterwards.
std::unique_ptr<engine::Calculator> TakeHandedOverCalculator();
// Deletes a Calculator still waiting (releasing its plug-in).
void DiscardHandedOverCalculator();
bool IsCalculatorWaiting();

}  // namespace app
