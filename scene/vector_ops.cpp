#include "scene/vector_ops.h"

#include <cmath>

#include "scene/numeric.h"

Vector3 SubtractVectors(const Vector3& a, const Vector3& b) {
  return {StoreFloat(static_cast<Extended>(b.x) - a.x), StoreFloat(static_cast<Extended>(b.y) - a.y),
          StoreFloat(static_cast<Extended>(b.z) - a.z)};
}

Vector3 CrossProduct(const Vector3& a, const Vector3& b) {
  const Extended ax = a.x, ay = a.y, az = a.z;
  return {StoreFloat(ay * b.z - az * b.y), StoreFloat(az * b.x - ax * b.z), StoreFloat(ax * b.y - ay * b.x)};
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
