#include "scene/vector_ops.h"

#include <cmath>

#include "base/numeric.h"

Vector3 SubtractVectors(const Vector3& a, const Vector3& b) {
  return {StoreFloat(static_cast<Extended>(b.x) - a.x), StoreFloat(static_cast<Extended>(b.y) - a.y),
          StoreFloat(static_cast<Extended>(b.z) - a.z)};
}

namespace {

// The products of floats are exact; each difference is rounded once, in
// extended precision, whose range holds any of them.
struct ExtendedVector {
  Extended x, y, z;
};
ExtendedVector ExtendedCross(const Vector3& a, const Vector3& b) {
  const Extended ax = a.x, ay = a.y, az = a.z;
  return {ay * b.z - az * b.y, az * b.x - ax * b.z, ax * b.y - ay * b.x};
}

}  // namespace

Vector3 CrossProduct(const Vector3& a, const Vector3& b) {
  const ExtendedVector c = ExtendedCross(a, b);
  return {StoreFloat(c.x), StoreFloat(c.y), StoreFloat(c.z)};
}

Vector3 CrossProductDirection(const Vector3& a, const Vector3& b) {
  const ExtendedVector c = ExtendedCross(a, b);
  const Extended largest = LargerOf(AbsoluteValue(c.x), LargerOf(AbsoluteValue(c.y), AbsoluteValue(c.z)));
  // Zero, or edges that are not numbers: nothing to scale (and no exponent to take).
  if (largest == 0 || !IsFinite(largest)) return {StoreFloat(c.x), StoreFloat(c.y), StoreFloat(c.z)};
  const int shift = -ExponentOf(largest);
  return {StoreFloat(ScaleByPowerOfTwo(c.x, shift)), StoreFloat(ScaleByPowerOfTwo(c.y, shift)),
          StoreFloat(ScaleByPowerOfTwo(c.z, shift))};
}

void NormalizeVector(Vector3& v) {
  const Extended x = v.x, y = v.y, z = v.z;
  // y^2 + z^2 first: the order decides the last bit of the length.
  const Extended length = SquareRoot(x * x + (y * y + z * z));
  if (length == 0) {
    v = {0.0f, 0.0f, 0.0f};  // also turns -0 components into +0
    return;
  }
  // A true division by the unrounded length, not a product with 1/length.
  v = {StoreFloat(x / length), StoreFloat(y / length), StoreFloat(z / length)};
}

Extended DotProduct(const Vector3& a, const Vector3& b) {
  const Extended ax = a.x, ay = a.y, az = a.z;
  return ax * b.x + (ay * b.y + az * b.z);
}
