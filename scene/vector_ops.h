#pragma once
// Vector operations in extended precision; every stored component is rounded once to float.
#include "base/extended.h"
#include "scene/types.h"

Vector3 SubtractVectors(const Vector3& a, const Vector3& b);  // b - a
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
// CrossProduct scaled, before the rounding to float, by the power of two that
// puts its largest component in [1, 2): the same floats times that power
// wherever CrossProduct's are normal numbers, and never 0 or infinite unless
// the edges are parallel. A normal computed from it neither underflows to 0
// for a tiny face nor overflows for a huge one.
Vector3 CrossProductDirection(const Vector3& a, const Vector3& b);
void NormalizeVector(Vector3& v);
Extended DotProduct(const Vector3& a, const Vector3& b);  // unrounded
