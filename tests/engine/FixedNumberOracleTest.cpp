// FixedNumber against the Python oracle (tests/engine/fixed_oracle.py): a
// second implementation of the window multiply, the Newton iterations, Parse
// and Format written from the number rules, each checked there against exact
// rationals or mpmath at twice the precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/FixedNumber.h"
#include "support/FixedTestSupport.h"

namespace engine {

using namespace fixedtest;

namespace {

struct Answer {
  // The number as one signed integer in units of its last place, the form ValueOf gives, so the
  // two compare exactly.
  mpz_class w;
  // Products: units of the last place or "outside"; divisions: the margin
  // of the relative error (passing at 0 or more). "sat" when saturated.
  std::string error;
};

// An answer line is the number in hex, white space, then the error word. Both are read as text,
// since the number can be far longer than a machine word.
Answer Split(const std::string& line) {
  std::istringstream in(line);
  std::string w, error;
  in >> w >> error;
  return {FromHex(w), error};
}

// Requests and the C++ results they are compared with, answered in one run.
class OracleBatch {
 public:
  // One call adds to all three vectors, so index k means the same case in each, and Check relies
  // on that.
  void Add(std::string request, FixedNumber result, std::string what) {
    requests_.push_back(std::move(request));
    results_.push_back(result);
    labels_.push_back(std::move(what));
  }

  // Checks every result bit for bit against the model and every error
  // against the oracle's bound for the operation.
  void Check() {
    const auto answers = AskOracle(FIXED_ORACLE, requests_);
    EXPECT_EQ(answers.size(), requests_.size()) << "the oracle did not answer every request";
    // A wrong number of answers is reported above but does not end the test: the shorter length
    // bounds the loop, so the answers that did arrive are still compared.
    for (std::size_t k = 0; k < std::min(answers.size(), requests_.size()); ++k) {
      const Answer answer = Split(answers[k]);
      EXPECT_EQ(ValueOf(results_[k]), answer.w) << labels_[k] << " (" << requests_[k] << ")";
      // "sat" is no error figure, so for a saturated result only the value itself is compared.
      if (answer.error == "sat") continue;
      const bool product =
          requests_[k].compare(0, 3, "mul") == 0 || requests_[k].compare(0, 3, "sqr") == 0;
      if (product) {
        EXPECT_NE(answer.error, "outside") << labels_[k] << ": beyond the truncation bound";
      } else {
        EXPECT_GE(std::strtod(answer.error.c_str(), nullptr), 0) << labels_[k] << ": too inexact";
      }
    }
  }

 private:
  std::vector<std::string> requests_;
  std::vector<FixedNumber> results_;
  std::vector<std::string> labels_;
};

// Builds one request line: the operation, the word count, then the operands in hex, parted by
// blanks, as in "mul 4 A B" for two operands A and B.
std::string Request(const char* op, int count, std::initializer_list<mpz_class> values) {
  std::string request = std::string(op) + " " + std::to_string(count);
  for (const mpz_class& value : values) request += " " + Hex(value);
  return request;
}

// Every second operand, to keep the quadratic sets of the slow operations small.
std::vector<mpz_class> Thinned(const std::vector<mpz_class>& values, int step) {
  std::vector<mpz_class> kept;
  // Keeps the indexes 0, step, 2 * step and so on: seven values with step 3 leave 0, 3 and 6. The
  // step must be above 0, or the loop would not advance.
  for (std::size_t k = 0; k < values.size(); k += step) kept.push_back(values[k]);
  return kept;
}

TEST(FixedNumberOracle, FixedNumber_MultiplyAndSquareMatchTheWindowModel) {
  OracleBatch batch;
  for (int count : kCounts) {
    // Seeded with the count, so that every run draws the same operands and a failure can be
    // repeated.
    std::mt19937_64 random(count);
    const auto values = Operands(random, count);
    for (const mpz_class& a : values) {
      FixedNumber square = MakeNumber(a, count);
      // The number is its own operand here: overwriting a word that is still to be read would show
      // as a difference from the model.
      square.Multiply(square);
      batch.Add(Request("sqr", count, {a}), square, "square of " + Hex(a));
      // The inner loop takes all ordered pairs, so a x b and b x a are both checked, and a x a
      // once more with two separate objects.
      for (const mpz_class& b : values) {
        FixedNumber product = MakeNumber(a, count);
        product.Multiply(MakeNumber(b, count));
        batch.Add(Request("mul", count, {a, b}), product, Hex(a) + " x " + Hex(b));
      }
    }
  }
  batch.Check();
}

TEST(FixedNumberOracle, FixedNumber_DivisionsMatchTheModelWithinTheOperandsPrecision) {
  OracleBatch batch;
  for (int count : kCounts) {
    std::mt19937_64 random(count + 1000);
    const auto values = Operands(random, count);
    for (const mpz_class& a : Thinned(values, 4)) {
      // Steps 4 and 3 leave about one pair in twelve. Zeros are not filtered out, so a zero
      // divisor among the operands is held against the model too.
      for (const mpz_class& b : Thinned(values, 3)) {
        FixedNumber quotient = MakeNumber(a, count);
        quotient.Divide(MakeNumber(b, count));
        batch.Add(Request("div", count, {a, b}), quotient, Hex(a) + " / " + Hex(b));
      }
    }
    // The reciprocal of operands whose reciprocal lies in range.
    const mpz_class smallest = mpz_class(1) << (FractionBits(count) - 26);
    for (const mpz_class& a : values) {
      // A negative operand has no real square root and zero has no reciprocal, so both calls below
      // get positive operands only.
      if (a <= 0) continue;
      // The result starts with an unrelated value, and SquareRoot may find the reciprocal in it:
      // neither call may let old contents reach its answer.
      FixedNumber result = MakeNumber(3, count);
      // From 2^-26 up the reciprocal is at most 2^26 = 67,108,864, which stays below 10^8.
      if (a >= smallest) {
        FixedNumber::Reciprocal(result, MakeNumber(a, count));
        batch.Add(Request("rcp", count, {a}), result, "1 / " + Hex(a));
      }
      FixedNumber operand = MakeNumber(a, count);
      FixedNumber::SquareRoot(result, operand);
      batch.Add(Request("sqrt", count, {a}), result, "sqrt " + Hex(a));
    }
  }
  batch.Check();
}

// The text travels as hex because its blanks, tabs and line ends would otherwise break up the
// request line: " -" becomes "202d". An empty text becomes "-", so that its field is still there.
std::string HexBytes(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Read as unsigned, a byte of 0x80 or more cannot give a negative index into kDigits.
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex.empty() ? "-" : hex;
}

TEST(FixedNumberOracle, FixedNumber_ParseTruncatesTheExactDecimal) {
  std::mt19937_64 random(7);
  // n counts digits only. A comma follows about one digit in 17, so the text may be longer than n,
  // and n = 0 gives an empty text.
  auto digits = [&](int n) {
    std::string text;
    for (int k = 0; k < n; ++k) {
      text += char('0' + random() % 10);
      if (random() % 17 == 0) text += ',';
    }
    return text;
  };
  static const char* kSigns[] = {"", "-", "+", " -  "};
  static const char* kTails[] = {"", " ", "abc", " x", "|2.5", "e5", "\t\n"};
  std::vector<std::string> requests, texts;
  std::vector<int> counts;
  for (int count : kCounts) {
    for (int length : {0, 1, 5, 19, 20, 64, 300, 2291, 3000, 3119, 3120}) {
      for (int k = 0; k < 6; ++k) {
        // Zero to ten digits stand before the point, so the integer part may be missing or may
        // pass 99,999,999.
        std::string text = kSigns[random() % 4] + digits(int(random() % 11)) + "." +
                           digits(length) + kTails[random() % 7];
        // The cut at the first point takes the tail away as well; without integer digits, only the
        // sign or nothing is left.
        if (k == 0) text = text.substr(0, text.find('.'));  // no fraction at all
        texts.push_back(text);
        counts.push_back(count);
        requests.push_back("parse " + std::to_string(count) + " " + HexBytes(text));
      }
    }
  }
  const auto answers = AskOracle(FIXED_ORACLE, requests);
  // This has to stop the test, as the loop uses the answers' index for texts and counts.
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t k = 0; k < answers.size(); ++k) {
    std::istringstream in(answers[k]);
    int code = -1;
    std::string w;
    in >> code >> w;
    // Filled with 99 first, so that a Parse that leaves the number untouched shows up.
    FixedNumber number = MakeNumber(99, counts[k]);
    EXPECT_EQ(number.Parse(texts[k]), code) << '"' << texts[k] << '"';
    // Compared whatever the code was: what a failed Parse leaves in the number is part of the
    // model too.
    EXPECT_EQ(ValueOf(number), FromHex(w)) << '"' << texts[k] << '"';
  }
}

TEST(FixedNumberOracle, FixedNumber_FormatRoundsTheLastOfTheJustifiedDigits) {
  std::vector<std::string> requests, texts;
  std::vector<FixedNumber> numbers;
  for (int count : kCounts) {
    std::mt19937_64 random(count + 77);
    for (const mpz_class& a : Operands(random, count)) {
      const FixedNumber number = MakeNumber(a, count);
      // Zero, a negative count and counts up to the full width and 100000 are asked for, so the
      // handling of odd requests is compared as well.
      for (int bits : {FixedNumber::kAllBits, -5, 0, 1, 3, 10, 52, 64, 100, 1000, 64 * count - 69,
                       64 * count, 100000}) {
        for (bool grouping : {false, true}) {
          requests.push_back(Request("format", count, {a}) + " " + std::to_string(bits) + " " +
                             (grouping ? "1" : "0"));
          texts.push_back(number.Format(bits, grouping));
        }
      }
      // Added once per operand, while requests and texts grow by 26 (13 bit counts, each with and
      // without grouping); the indexes of the two therefore do not match.
      numbers.push_back(number);
    }
  }
  const auto answers = AskOracle(FIXED_ORACLE, requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t k = 0; k < answers.size(); ++k) {
    EXPECT_EQ(texts[k], answers[k]) << requests[k];
  }
  // Read back, every digit of a count gives the number within half the last
  // digit and the truncation of the reading.
  for (const FixedNumber& number : numbers) {
    // Without grouping there are no separators, so the characters after the point are all digits.
    const std::string text = number.Format(FixedNumber::kAllBits, false);
    FixedNumber back = MakeNumber(0, number.count);
    if (back.Parse(text) != FixedNumber::kParseOk) continue;  // beyond 99,999,999
    // For "-1.25" this is 5 - 2 - 1 = 2 digits, which makes the bound 1/200 plus one unit of the
    // last place.
    const std::size_t digits = text.size() - text.find('.') - 1;
    mpz_class ten;
    mpz_ui_pow_ui(ten.get_mpz_t(), 10, digits);
    const mpq_class bound =
        mpq_class(1, 2) / ten + mpq_class(1) / (mpz_class(1) << FractionBits(number.count));
    // Both sides are exact rationals, so the check adds no rounding of its own.
    EXPECT_LE(abs(ExactOf(back) - ExactOf(number)), bound) << text;
  }
}

}  // namespace

}  // namespace engine
