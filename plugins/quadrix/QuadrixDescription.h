// Quadrix's description, which GetFractalDescription returns and the about
// boxes show, and the rest of its about box.
#pragma once

#include "plugins/shell/PluginAbout.h"

namespace quadrix {

// By the figures in the text, neighbouring letters lie 0.1 apart: A to Y is 25 letters, 24 steps
// over a span of 2.4, so P, three letters after M, stands for 0.3. These figures and the two
// formulas are plain text, so a change to the map or to the letter scale has to be repeated here
// by hand.
inline constexpr char kDescription[] =
    "The idea for this fractal generator comes from published work on the automatic "
    "generation of strange attractors and of quadratic map basins.\r\n"
    "\r\n"
    "To generate a new and unique fractal, choose Plug-In Setup from the View menu, then "
    "click the Randomize button.\r\n"
    "\r\n"
    "This fractal uses the general two dimensional quadratic iterated map:\r\n"
    "\r\n"
    "Xnew = a + bx + cx^2 + dxy + ey + fy^2\r\n"
    "Ynew = g + hx + ix^2 + jxy + ky + ly^2\r\n"
    "\r\n"
    "The constants a through l are chosen at random, or typed in as letters from A to Y. The "
    "letters stand for evenly spaced numbers from -1.2 (A) through zero (M) to 1.2 (Y), so a "
    "code of twelve letters records a whole set of constants. Randomize tries constants until "
    "the number of iterations at the point (0,0) lies between one hundred and one "
    "thousand.\r\n"
    "\r\n"
    "Try typing a name, or any word of twelve letters, and see what it looks like.\r\n"
    "\r\n"
    "Reference: the published paper on the automatic generation of general quadratic map "
    "basins.";

// The three strings are matched to AboutText's members by position, so their order matters.
inline constexpr pluginshell::AboutText kAboutText = {
    "About Quadrix Plug-In", "Kel Vane Auto Quadratic Plug-In - Version 2.00", kDescription};

}  // namespace quadrix
