// The word counts served by the kernel families, as X-macro lists for the
// extern template declarations and the explicit instantiations. The three ranges
// are compiled as separate units, so that the build runs them in parallel.
#pragma once

// clang-format off
#define FIXMATH_WORD_COUNTS_2_70(X) \
  X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) \
  X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(21) \
  X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) \
  X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) \
  X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) \
  X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(60) X(61) \
  X(62) X(63) X(64) X(65) X(66) X(67) X(68) X(69) X(70)
#define FIXMATH_WORD_COUNTS_71_100(X) \
  X(71) X(72) X(73) X(74) X(75) X(76) X(77) X(78) X(79) X(80) \
  X(81) X(82) X(83) X(84) X(85) X(86) X(87) X(88) X(89) X(90) \
  X(91) X(92) X(93) X(94) X(95) X(96) X(97) X(98) X(99) X(100)
#define FIXMATH_WORD_COUNTS_101_120(X) \
  X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(110) \
  X(111) X(112) X(113) X(114) X(115) X(116) X(117) X(118) X(119) X(120)

// The lengths of the full products under the split kernels: half of their
// word counts, and half of those again under Karatsuba's method.
#define FIXMATH_FULL_PRODUCT_WORD_COUNTS(X) \
  X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) \
  X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) \
  X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36) X(37) \
  X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) \
  X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) \
  X(58) X(59) X(60)

// The word counts from which the kernels split, their cross parts from 33
// (KernelThresholds.h).
#define FIXMATH_SPLIT_MULTIPLY_WORD_COUNTS(X) \
  X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) \
  X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) \
  X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(60) X(61) X(62) \
  X(63) X(64) X(65) X(66) X(67) X(68) X(69) X(70) X(71) X(72) \
  X(73) X(74) X(75) X(76) X(77) X(78) X(79) X(80) X(81) X(82) \
  X(83) X(84) X(85) X(86) X(87) X(88) X(89) X(90) X(91) X(92) \
  X(93) X(94) X(95) X(96) X(97) X(98) X(99) X(100) X(101) X(102) \
  X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(110) X(111) X(112) \
  X(113) X(114) X(115) X(116) X(117) X(118) X(119) X(120)

#define FIXMATH_SPLIT_SQUARE_WORD_COUNTS(X) \
  X(56) X(57) X(58) X(59) X(60) X(61) \
  X(62) X(63) X(64) X(65) X(66) X(67) X(68) X(69) X(70) X(71) \
  X(72) X(73) X(74) X(75) X(76) X(77) X(78) X(79) X(80) X(81) \
  X(82) X(83) X(84) X(85) X(86) X(87) X(88) X(89) X(90) X(91) \
  X(92) X(93) X(94) X(95) X(96) X(97) X(98) X(99) X(100) X(101) \
  X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(110) X(111) \
  X(112) X(113) X(114) X(115) X(116) X(117) X(118) X(119) X(120)

#define FIXMATH_WORD_COUNTS(X) \
  FIXMATH_WORD_COUNTS_2_70(X) FIXMATH_WORD_COUNTS_71_100(X) FIXMATH_WORD_COUNTS_101_120(X)
// clang-format on
