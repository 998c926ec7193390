#pragma once
// Vector operations in extended precision; every stored component is rounded once to float.
#include "scene/extended.h"
#include "scene/types.h"

Vector3 SubtractVectors(const Vector3& a, const Vector3& b);  // b - a
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
void NormalizeVector(Vector3& v);
Extended DotProduct(const Vector3& a, const Vector3& b);  // unrounded
