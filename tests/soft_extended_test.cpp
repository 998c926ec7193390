// The integer extended-precision form against the x87 unit, bit for bit:
// every operation the core uses, on random values shaped to reach ties,
// subnormals, overflow and the special values.
#include "base/numeric.h"

#if ORBIS_X87_EXTENDED && defined(__SIZEOF_INT128__)
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "scene/state.h"

namespace {

// The 80-bit register image: significand, then sign and biased exponent.
struct X87Bits {
  uint64_t significand;
  uint16_t signAndExponent;
};

X87Bits BitsOf(long double v) {
  X87Bits b;
  std::memcpy(&b.significand, &v, 8);
  std::memcpy(&b.signAndExponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return b;
}

long double FromBits(X87Bits b) {
  long double v = 0;
  std::memcpy(&v, &b.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.signAndExponent, 2);
  return v;
}

// The register image of a soft value (subnormals in the format's own encoding).
X87Bits BitsOf(SoftExtended v) {
  const uint16_t sign = v.negative ? 0x8000 : 0;
  switch (v.kind) {
    case ExtendedKind::kZero: return {0, sign};
    case ExtendedKind::kInfinite: return {uint64_t{1} << 63, static_cast<uint16_t>(sign | 0x7FFF)};
    case ExtendedKind::kNaN: return {v.significand, static_cast<uint16_t>(sign | 0x7FFF)};
    case ExtendedKind::kFinite: break;
  }
  if (v.exponent < kSoftExtendedMinExponent) return {v.significand >> (kSoftExtendedMinExponent - v.exponent), sign};
  return {v.significand, static_cast<uint16_t>(sign | (v.exponent + 16383))};
}

SoftExtended SoftOf(long double v) {
  const X87Bits b = BitsOf(v);
  const bool negative = (b.signAndExponent & 0x8000) != 0;
  const int field = b.signAndExponent & 0x7FFF;
  SoftExtended r;
  r.negative = negative;
  if (field == 0x7FFF) {
    r.kind = (b.significand << 1) == 0 ? ExtendedKind::kInfinite : ExtendedKind::kNaN;
    r.significand = b.significand;
    return r;
  }
  if (b.significand == 0) return r;
  if (field == 0) {  // subnormal: exponent of the smallest normal, no explicit top bit
    const int shift = std::countl_zero(b.significand);
    return MakeSoftExtended(b.significand << shift, kSoftExtendedMinExponent - shift, negative);
  }
  return MakeSoftExtended(b.significand, field - 16383, negative);
}

std::string Show(long double v) {
  const X87Bits b = BitsOf(v);
  char text[80];
  std::snprintf(text, sizeof text, "%04x:%016llx (%.21Lg)", b.signAndExponent,
                static_cast<unsigned long long>(b.significand), v);
  return text;
}

::testing::AssertionResult SameBits(SoftExtended soft, long double x87) {
  const X87Bits a = BitsOf(soft), b = BitsOf(x87);
  if (a.significand == b.significand && a.signAndExponent == b.signAndExponent) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "soft " << Show(FromBits(a)) << " x87 " << Show(x87);
}

// Random extended values shaped to hit the hard cases: significands whose
// low bits are cleared (exact ties for every narrower rounding) or nearly
// so, exponents near each other, near the ends of the range, or of floats.
class ValueSource {
 public:
  explicit ValueSource(uint64_t seed) : random_(seed) {}

  uint64_t Bits() { return random_(); }

  uint64_t Significand() {
    uint64_t s = Bits() | uint64_t{1} << 63;
    switch (Bits() % 4) {
      case 0: break;
      case 1: {  // a tie or an exact value at some width
        const int k = static_cast<int>(Bits() % 64);
        s &= ~((uint64_t{1} << k) - 1);
        if (k > 0 && Bits() % 2 == 0) s |= uint64_t{1} << (k - 1);
        s |= uint64_t{1} << 63;
        break;
      }
      case 2: {  // one unit either side of a tie
        const int k = static_cast<int>(Bits() % 63) + 1;
        s = (s & ~((uint64_t{1} << k) - 1)) | uint64_t{1} << (k - 1);
        s += Bits() % 2 == 0 ? 1 : ~uint64_t{0};
        s |= uint64_t{1} << 63;
        break;
      }
      case 3: s = (Bits() % 2 == 0 ? ~uint64_t{0} : uint64_t{1} << 63) ^ (Bits() % 3 == 0 ? 1 : 0); break;
    }
    return s;
  }

  int Exponent() {
    switch (Bits() % 6) {
      case 0: return static_cast<int>(Bits() % 32768) - 16383 - 64;  // anywhere, subnormals too
      case 1: return kSoftExtendedMinExponent - static_cast<int>(Bits() % 70) + 2;
      case 2: return kSoftExtendedMaxExponent - static_cast<int>(Bits() % 4);
      default: return static_cast<int>(Bits() % 80) - 40;  // near one another
    }
  }

  long double Value() {
    switch (Bits() % 16) {
      case 0: return Special();
      case 1: return static_cast<long double>(static_cast<int32_t>(Bits()));
      case 2: return static_cast<long double>(Float());
      case 3: return static_cast<long double>(Float()) * Float();
      default: break;
    }
    const int exponent = Exponent();
    const uint64_t significand = Significand();
    long double v = std::ldexp(static_cast<long double>(significand), exponent - 63);
    if (exponent < kSoftExtendedMinExponent) {
      // ldexp of a value below the normal range rounds it: build it from bits instead.
      const int shift = kSoftExtendedMinExponent - exponent;
      v = FromBits({shift >= 64 ? 1 : significand >> shift | 1, 0});
    }
    return Bits() % 2 == 0 ? -v : v;
  }

  float Float() {
    float f;
    do {
      const uint32_t bits = static_cast<uint32_t>(Bits());
      f = std::bit_cast<float>(
          Bits() % 4 == 0 ? bits : (bits & 0x807FFFFFu) | (static_cast<uint32_t>(Bits() % 40 + 107) << 23));
    } while (!std::isfinite(f));
    return f;
  }

  long double Special() {
    static const long double kSpecials[] = {
        0.0L,     -0.0L,         INFINITY, -INFINITY, NAN,  -NAN, LDBL_MIN,
        LDBL_MAX, LDBL_TRUE_MIN, 1.0L,     0.5L,      1.5L, 2.5L, FromBits({0xC000000000000001u, 0x7FFF})};
    const long double v = kSpecials[Bits() % (sizeof kSpecials / sizeof kSpecials[0])];
    return Bits() % 2 == 0 ? -v : v;
  }

 private:
  std::mt19937_64 random_;
};

#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr int kSamples = 2000000;
#else
constexpr int kSamples = 200000;
#endif

TEST(SoftExtendedTest, ValuesRoundTripThroughTheRegisterImage) {
  ValueSource source(1);
  for (int i = 0; i < kSamples; ++i) {
    const long double v = source.Value();
    ASSERT_TRUE(SameBits(SoftOf(v), v));
  }
}

TEST(SoftExtendedTest, ArithmeticEqualsTheUnit) {
  ValueSource source(2);
  for (int i = 0; i < kSamples; ++i) {
    const long double a = source.Value(), b = source.Value();
    const SoftExtended sa = SoftOf(a), sb = SoftOf(b);
    ASSERT_TRUE(SameBits(sa + sb, a + b)) << Show(a) << " + " << Show(b);
    ASSERT_TRUE(SameBits(sa - sb, a - b)) << Show(a) << " - " << Show(b);
    ASSERT_TRUE(SameBits(sa * sb, a * b)) << Show(a) << " * " << Show(b);
    ASSERT_TRUE(SameBits(sa / sb, a / b)) << Show(a) << " / " << Show(b);
    ASSERT_TRUE(SameBits(-sa, -a)) << Show(a);
    ASSERT_TRUE(SameBits(SquareRoot(sa), sqrtl(a))) << "sqrt " << Show(a);
    ASSERT_TRUE(SameBits(AbsoluteValue(sa), fabsl(a))) << "fabs " << Show(a);
    // Not fpatan's (atan2l's): one arc tangent for both forms (base/arc_tangent.h).
    ASSERT_TRUE(SameBits(ArcTangent2(sa, sb), ArcTangent2(a, b))) << "atan2 " << Show(a) << ", " << Show(b);
    ASSERT_EQ(sa < sb, a < b) << Show(a) << " < " << Show(b);
    ASSERT_EQ(sa > sb, a > b) << Show(a) << " > " << Show(b);
    ASSERT_EQ(sa <= sb, a <= b) << Show(a) << " <= " << Show(b);
    ASSERT_EQ(sa >= sb, a >= b) << Show(a) << " >= " << Show(b);
    ASSERT_EQ(sa == sb, a == b) << Show(a) << " == " << Show(b);
    ASSERT_EQ(sa == sa, a == a) << Show(a);
    if (!(a == 0 && b == 0) && !(std::isnan(a) && std::isnan(b))) {  // which zero or NaN fmax picks is open
      ASSERT_TRUE(SameBits(LargerOf(sa, sb), std::fmax(a, b))) << "fmax " << Show(a) << ", " << Show(b);
    }
    const int power =
        i % 8 == 0 ? static_cast<int>(source.Bits() % 40000) - 20000 : static_cast<int>(source.Bits() % 300) - 150;
    ASSERT_TRUE(SameBits(ScaleByPowerOfTwo(sa, power), ldexpl(a, power))) << "ldexp " << Show(a) << ", " << power;
    ASSERT_EQ(IsFinite(sa), std::isfinite(a)) << Show(a);
    if (std::isfinite(a) && a != 0) {
      ASSERT_EQ(ExponentOf(sa), ilogbl(a)) << Show(a);
    }
  }
}

// Operands of the size the core gives them: floats, their products and
// short sums, where a sum's rounding to 64 bits and then to 24 can differ
// from one rounding.
TEST(SoftExtendedTest, FloatSumsRoundTwiceAsTheUnitDoes) {
  ValueSource source(3);
  for (int i = 0; i < kSamples; ++i) {
    const float p = source.Float(), q = source.Float(), c = source.Float(), s = source.Float();
    const long double x87 = static_cast<long double>(p) * c + static_cast<long double>(q) * s;
    const SoftExtended soft = SoftExtended(p) * c + SoftExtended(q) * s;
    ASSERT_TRUE(SameBits(soft, x87));
    ASSERT_EQ(std::bit_cast<uint32_t>(StoreFloat(soft)), std::bit_cast<uint32_t>(static_cast<float>(x87)));
    ASSERT_EQ(std::bit_cast<uint32_t>(StoreSoftSumOfProducts(p, c, q, s)),
              std::bit_cast<uint32_t>(static_cast<float>(x87)));
  }
  // Where the double way gives up: beyond the float's range, below its
  // normal one, infinities and NaN.
  const float specials[] = {FLT_MAX, -FLT_MAX, FLT_MIN, 1e-30f, 0x1p-149f, INFINITY, -INFINITY, NAN, 0.0f, -0.0f, 3.0f};
  for (const float p : specials)
    for (const float c : specials)
      for (const float q : {0.0f, -0.0f, 1.0f, FLT_MAX, NAN, INFINITY}) {
        const long double x87 = static_cast<long double>(p) * c + static_cast<long double>(q) * 2.0f;
        EXPECT_EQ(std::bit_cast<uint32_t>(StoreSoftSumOfProducts(p, c, q, 2.0f)),
                  std::bit_cast<uint32_t>(static_cast<float>(x87)))
            << p << " * " << c << " + " << q << " * 2";
        EXPECT_EQ(RoundSoftProductSumToInt16(p, c, q), RoundToInt16(static_cast<long double>(p) * c + q));
      }
}

// A float of `bits` random significant bits (the top one set) times 2^power.
float NarrowFloat(ValueSource& source, int bits, int power) {
  const uint32_t significand = static_cast<uint32_t>(source.Bits() >> (64 - bits)) | 1u << (bits - 1);
  return std::ldexp(static_cast<float>(significand), power - bits + 1);
}

// Sums of two float products, or of one and a float, rounded where stored:
// the held sum (SoftSum), and the same from the floats themselves, go
// through double precision. Random floats, and
// sums built to lie on a tie of the float or integer grid, or 64-bit units
// either side of one: a product of two 13-bit floats is often a float tie
// (25 bits, the last set), and a second product near half a 64-bit unit of
// it decides whether the 64-bit rounding keeps the tie. Half-integers with
// a product near the same amount do that for the integer grid, ±0.5 (a
// power of two, finer below) and the ends of the 16-bit range among them.
TEST(SoftExtendedTest, HeldSumsRoundedWhereStoredEqualTheUnit) {
  ValueSource source(7);
  const float nearOne[] = {1.0f, 0.75f, 1.5f, 1.0f + 0x1p-23f, 1.0f - 0x1p-24f, 0.5f + 0x1p-24f};
  int floatTies = 0, floatMisses = 0, integerTies = 0, integerMisses = 0;
  for (int i = 0; i < kSamples; ++i) {
    float p, c, q, s;
    if (i % 2 == 0) {
      p = source.Float(), c = source.Float(), q = source.Float(), s = source.Float();
    } else {
      const int power = static_cast<int>(source.Bits() % 200) - 100;
      p = NarrowFloat(source, 13, power), c = NarrowFloat(source, 13, 0);
      const int tieExponent = std::ilogb(static_cast<double>(p) * c);
      q = std::ldexp(1.0f, tieExponent - 64 + static_cast<int>(source.Bits() % 5) - 2);
      s = nearOne[source.Bits() % 6];
      if (source.Bits() % 2 == 0) p = -p;
      if (source.Bits() % 2 == 0) q = -q;
    }
    const long double lp = p, lq = q;
    const SoftExtended sp = p, sq = q;
    for (const bool subtract : {false, true}) {
      const long double x87 = subtract ? lp * c - lq * s : lp * c + lq * s;
      const SoftSum<SoftProduct> held = subtract ? sp * c - sq * s : sp * c + sq * s;
      const float stored = static_cast<float>(x87);
      ASSERT_EQ(std::bit_cast<uint32_t>(StoreFloat(held)), std::bit_cast<uint32_t>(stored))
          << p << " * " << c << (subtract ? " - " : " + ") << q << " * " << s << " = " << Show(x87);
      ASSERT_TRUE(SameBits(static_cast<SoftExtended>(held), x87));
      ASSERT_EQ(std::bit_cast<uint32_t>(StoreSoftSumOfProducts(p, c, subtract ? -q : q, s)),
                std::bit_cast<uint32_t>(stored));
      const double qs = static_cast<double>(q) * s;
      const double plain = static_cast<double>(p) * c + (subtract ? -qs : qs);
      if ((std::bit_cast<uint64_t>(plain) & ((uint64_t{1} << 29) - 1)) == uint64_t{1} << 28) ++floatTies;
      if (static_cast<float>(plain) != stored) ++floatMisses;
    }
    // The projection's shape: a product plus a float (the offset).
    const float h =
        i % 2 == 0 ? source.Float() : static_cast<float>(static_cast<int>(source.Bits() % 65540) - 32770) + 0.5f;
    const float h2 = i % 8 == 1 ? (source.Bits() % 2 == 0 ? 0.5f : -0.5f) : h;
    float u = c, v = s;
    if (i % 2 == 1) {
      u = std::ldexp(1.0f, std::ilogb(h2) - 64 + static_cast<int>(source.Bits() % 5) - 2);
      v = source.Bits() % 2 == 0 ? nearOne[source.Bits() % 6] : -nearOne[source.Bits() % 6];
    }
    const long double x87 = static_cast<long double>(u) * v + h2;
    const SoftSum<SoftExtended> held = SoftExtended(u) * v + SoftExtended(h2);
    ASSERT_EQ(RoundToInt16(held), RoundToInt16(x87)) << u << " * " << v << " + " << h2 << " = " << Show(x87);
    ASSERT_EQ(RoundSoftProductSumToInt16(u, v, h2), RoundToInt16(x87));
    ASSERT_TRUE(SameBits(static_cast<SoftExtended>(held), x87));
    const double plain = static_cast<double>(u) * v + h2;
    if (std::fabs(plain - std::nearbyint(plain)) == 0.5) ++integerTies;
    if (std::fabs(plain) < 32767 && std::nearbyint(plain) != RoundToInt16(x87)) ++integerMisses;
  }
  // The built sums reach the ties, and among them the ones where a plain
  // double sum would round the wrong way.
  EXPECT_GT(floatTies, kSamples / 20);
  EXPECT_GT(integerTies, kSamples / 20);
  EXPECT_GT(floatMisses, kSamples / 100);
  EXPECT_GT(integerMisses, kSamples / 100);
  std::printf("float ties %d (plain double wrong %d), integer ties %d (wrong %d)\n", floatTies, floatMisses,
              integerTies, integerMisses);
}

// WebAssembly's 128-bit product, against the processor's: random words,
// words of a float's or a small integer's width, and the largest.
TEST(SoftExtendedTest, ProductInPiecesIsTheFullProduct) {
  ValueSource source(8);
  for (int i = 0; i < kSamples; ++i) {
    const uint64_t a = i % 5 == 0 ? ~uint64_t{0} : source.Bits();
    uint64_t b = i % 7 == 0 ? ~uint64_t{0} : source.Bits();
    if (i % 2 == 0) b &= ~uint64_t{0} << (32 + source.Bits() % 32);
    const unsigned __int128 full = static_cast<unsigned __int128>(a) * b;
    const WideProduct pieces = MultiplyInPieces(a, b);
    ASSERT_EQ(pieces.high, static_cast<uint64_t>(full >> 64)) << a << " x " << b;
    ASSERT_EQ(pieces.low, static_cast<uint64_t>(full)) << a << " x " << b;
  }
}

TEST(SoftExtendedTest, RoundingToFloatDoubleAndIntegersEqualsTheUnit) {
  ValueSource source(4);
  for (int i = 0; i < kSamples; ++i) {
    long double v = source.Value();
    const bool scalable = std::isfinite(v) && v != 0;  // ilogb has no exponent for the others
    if (scalable && i % 4 == 0)
      v = std::ldexp(v, -std::ilogb(v) + static_cast<int>(source.Bits() % 40) - 8);  // near integers
    if (scalable && i % 4 == 1)
      v = std::ldexp(v, -std::ilogb(v) + static_cast<int>(source.Bits() % 300) - 150);  // near float's ends
    const SoftExtended soft = SoftOf(v);
    ASSERT_EQ(std::bit_cast<uint32_t>(StoreFloat(soft)), std::bit_cast<uint32_t>(static_cast<float>(v))) << Show(v);
    ASSERT_EQ(std::bit_cast<uint64_t>(RoundToDouble(soft)), std::bit_cast<uint64_t>(static_cast<double>(v))) << Show(v);
    ASSERT_EQ(RoundToInt16(soft), RoundToInt16(v)) << Show(v);
    ASSERT_EQ(RoundToInt32(soft), RoundToInt32(v)) << Show(v);
  }
  // The ends of the integer ranges and their ties.
  for (const long double v :
       {32767.5L, -32768.5L, 32766.5L, -32767.5L, 32767.49999L, -32768.49999L, 0.5L, -0.5L, 1.5L, 2147483647.5L,
        -2147483648.5L, 2147483646.5L, 2147483647.4999L, 1e30L, static_cast<long double>(NAN)}) {
    EXPECT_EQ(RoundToInt16(SoftOf(v)), RoundToInt16(v)) << Show(v);
    EXPECT_EQ(RoundToInt32(SoftOf(v)), RoundToInt32(v)) << Show(v);
  }
}

// The light-map positions of a normal and of a face's mean normal through
// double precision (RoundScaledAxisToInt16, RoundScaledMeanToInt16) against
// the unit's steps: components of unit normals, any floats, and components
// built to put the result on a half-integer or within a few 64-bit units of
// one (±1/2 at scale 255 is 382.5 exactly, and a sum of 1/2 over three
// corners is 297.5 before the division rounds). The double way must decline what it
// cannot tell and take the rest.
TEST(SoftExtendedTest, MapPositionsThroughDoubleEqualTheUnit) {
  ValueSource source(9);
  const int16_t scales[] = {255, 255, 255, 1, 127, -255, 0, 32767};
  const int32_t counts[] = {3, 3, 3, 1, 2, 4, -3, 7, 1 << 30};
  const float exact[] = {0.5f, -0.5f, 0.25f, 1.5f, 0.0f, -0.0f, 1.0f, -1.0f};
  const auto unit = [&source] { return static_cast<float>(static_cast<double>(source.Bits() >> 11) * 0x1p-52 - 1.0); };
  int taken = 0, declined = 0;
  for (int i = 0; i < kSamples; ++i) {
    const int16_t scale = scales[source.Bits() % 8];
    const int32_t count = counts[source.Bits() % 9];
    float a = unit(), b = unit(), c = unit();
    if (i % 4 == 1) a = source.Float(), b = source.Float(), c = source.Float();
    if (i % 4 == 2 && scale != 0) {
      // The sum that puts the mean on a half-integer, to 64 bits, split
      // into three floats that add up to it exactly: the mean then lies
      // within a 64-bit unit of the tie (or of its neighbours, a few units
      // of the last float away), beyond what double precision resolves.
      const long double half = static_cast<long double>(static_cast<int>(source.Bits() % 1024) - 512) + 0.5L;
      const long double sum = (half - scale) / scale * count;
      a = static_cast<float>(sum);
      b = static_cast<float>(sum - a);
      c = static_cast<float>(sum - a - b);
      for (int step = static_cast<int>(source.Bits() % 7) - 3; step != 0; step += step < 0 ? 1 : -1)
        c = std::nextafter(c, step < 0 ? -INFINITY : INFINITY);
    }
    if (i % 4 == 3) a = exact[source.Bits() % 8], b = exact[source.Bits() % 8], c = exact[source.Bits() % 8];
    const long double k = scale;
    const int16_t mean =
        RoundToInt16(((static_cast<long double>(a) + b) + c) / static_cast<long double>(count) * k + k);
    const int16_t axis = RoundToInt16(static_cast<long double>(a) * k + k);
    int16_t got;
    if (RoundScaledMeanToInt16(a, b, c, count, scale, got)) {
      ++taken;
      ASSERT_EQ(got, mean) << a << " " << b << " " << c << " / " << count << " x " << scale;
    } else {
      ++declined;
    }
    if (RoundScaledAxisToInt16(a, scale, got)) {
      ASSERT_EQ(got, axis) << a << " x " << scale;
    }
  }
  for (const float tie : {0.5f, -0.5f, 1.5f}) {
    int16_t got;
    EXPECT_FALSE(RoundScaledAxisToInt16(tie, 255, got)) << tie;
    EXPECT_FALSE(RoundScaledMeanToInt16(tie, 0.0f, 0.0f, 1, 255, got)) << tie;
  }
  EXPECT_GT(taken, kSamples / 2);
  EXPECT_GT(declined, kSamples / 100);
  std::printf("mean positions through double %d, declined %d\n", taken, declined);
}

TEST(SoftExtendedTest, ConversionsAreExact) {
  ValueSource source(5);
  for (int i = 0; i < kSamples; ++i) {
    const uint64_t bits = source.Bits();
    const double d = std::bit_cast<double>(bits);
    const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const int32_t n = static_cast<int32_t>(bits >> 7);
    if (!std::isnan(d)) {
      ASSERT_TRUE(SameBits(SoftExtended(d), d));
    }
    if (!std::isnan(f)) {
      ASSERT_TRUE(SameBits(SoftExtended(f), f));
    }
    ASSERT_TRUE(SameBits(SoftExtended(n), n));
    ASSERT_TRUE(SameBits(SoftExtended(static_cast<uint32_t>(bits)), static_cast<uint32_t>(bits)));
    ASSERT_TRUE(SameBits(SoftExtended(static_cast<int64_t>(bits)), static_cast<int64_t>(bits)));
  }
  // A quiet NaN keeps its payload; the x87 load of a signalling one makes it quiet.
  for (const double d : {std::bit_cast<double>(0x7FF8000000000123u), std::bit_cast<double>(0xFFF4000000000001u)})
    EXPECT_TRUE(SameBits(SoftExtended(d), static_cast<long double>(d)));
}

// The texture coordinates' arc tangents: of two floats, and of a float and
// the extended length of a float vector, as the start-up takes them. The
// unit's arc tangent is not always correctly rounded (its error reaches a
// little over half a unit in the last place, and may differ between
// processor makers); the integer form is correctly rounded but for errors
// near 2^-100. So they may differ by one unit; what must agree is the
// texture coordinate they are rounded to in the end (one unit of 2^-63
// moves it across a rounding boundary only within 2^-55 of a tie).
TEST(SoftExtendedTest, ArcTangentIsWithinOneUnitOfTheUnitsAndGivesItsTextureCoordinates) {
  ValueSource source(6);
  const ViewSettings view;
  const long double pi = 3.141592653589793238462643383279502884L;
  const SoftExtended softPi = MakeSoftExtended(0xC90FDAA22168C235u, 1);
  ASSERT_TRUE(SameBits(softPi, pi));
  int differences = 0;
  const int samples = kSamples / 2;
  for (int i = 0; i < samples; ++i) {
    const float x = source.Float(), y = source.Float(), z = source.Float();
    const long double lx = x, ly = y, lz = z;
    const long double r = sqrtl(lx * lx + (ly * ly + lz * lz));
    const SoftExtended sx = x, sy = y, sz = z;
    const SoftExtended sr = SquareRoot(sx * sx + (sy * sy + sz * sz));
    ASSERT_TRUE(SameBits(sr, r));
    const long double angles[2] = {atan2l(lx, lz), atan2l(ly, r)};
    const SoftExtended softAngles[2] = {ArcTangent2(sx, sz), ArcTangent2(sy, sr)};
    for (int k = 0; k < 2; ++k) {
      if (BitsOf(softAngles[k]).significand == BitsOf(angles[k]).significand &&
          BitsOf(softAngles[k]).signAndExponent == BitsOf(angles[k]).signAndExponent)
        continue;
      ++differences;
      const long double soft = FromBits(BitsOf(softAngles[k]));
      ASSERT_TRUE(soft == std::nextafter(angles[k], INFINITY) || soft == std::nextafter(angles[k], -INFINITY))
          << Show(soft) << " against " << Show(angles[k]);
    }
    const long double halfWidth = view.mapHalfWidth, halfHeight = view.mapHalfHeight;
    const SoftExtended softHalfWidth = view.mapHalfWidth, softHalfHeight = view.mapHalfHeight;
    ASSERT_EQ(RoundToInt16(softAngles[0] / (2 * softPi) * softHalfWidth + softHalfWidth),
              RoundToInt16(angles[0] / (2 * pi) * halfWidth + halfWidth));
    ASSERT_EQ(RoundToInt16(softAngles[1] / softPi * softHalfHeight + softHalfHeight),
              RoundToInt16(angles[1] / pi * halfHeight + halfHeight));
  }
  // On the machine this was written on 1.7% of them are one unit apart.
  std::printf("arc tangents one unit apart: %d of %d\n", differences, 2 * samples);
  EXPECT_LT(differences, 2 * samples / 20);
  const long double specials[] = {0.0L, -0.0L, 1.0L, -1.0L, 0x1p-149L, 3e38L, -3e38L, INFINITY, -INFINITY};
  for (const long double y : specials)
    for (const long double x : specials)
      EXPECT_TRUE(SameBits(ArcTangent2(SoftOf(y), SoftOf(x)), atan2l(y, x))) << Show(y) << ", " << Show(x);
  EXPECT_EQ(ArcTangent2(SoftOf(NAN), 1.0).kind, ExtendedKind::kNaN);
}

// The frame's angles are the 256 counter values. For each, the float of
// the x87 cosine and sine equals the float of the double ones, and the
// extended value is farther than 2^-44 (relative) from a float rounding
// boundary, so any double cosine within a few units of its last place
// (the C libraries' are within one) rounds to the same float.
TEST(SoftExtendedTest, FrameAngleCosineAndSineEqualTheUnitsAtEveryCounterValue) {
  const ViewSettings view;
  for (uint32_t counter = 0; counter < 256; ++counter) {
    const long double angle = static_cast<long double>(counter) * view.angleStep;
    const SoftExtended softAngle = SoftExtended(counter) * view.angleStep;
    ASSERT_TRUE(SameBits(softAngle, angle));
    for (int which = 0; which < 2; ++which) {
      const long double x87 = which == 0 ? cosl(angle) : sinl(angle);
      const SoftExtended soft = which == 0 ? Cosine(softAngle) : Sine(softAngle);
      const float rounded = static_cast<float>(x87);
      ASSERT_EQ(std::bit_cast<uint32_t>(StoreFloat(soft)), std::bit_cast<uint32_t>(rounded)) << counter;
      if (x87 == 0 || std::fabs(x87) == 1) continue;
      const long double up = std::nextafter(rounded, INFINITY), down = std::nextafter(rounded, -INFINITY);
      const long double margin = std::fmin(std::fabs(x87 - (rounded + up) / 2), std::fabs(x87 - (rounded + down) / 2));
      EXPECT_GT(margin, std::ldexp(std::fabs(x87), -44)) << "counter " << counter << (which == 0 ? " cos" : " sin");
    }
  }
}

}  // namespace
#endif
