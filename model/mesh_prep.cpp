#include "model/mesh_prep.h"

#include <cmath>

#include "base/numeric.h"
#include "scene/vector_ops.h"

namespace {

// pi to the 64 bits of the extended format, and twice it.
const Extended kPi = MakeExtended(0xC90FDAA22168C235u, 1);
const Extended kTwoPi = 2 * kPi;

// The int16 texture coordinate atan2(y, x) / turn * half + half, computed
// in extended precision from the correctly rounded arc tangent, which costs
// about a microsecond. A double estimate of the same sum is within 2^-40 of
// it; where that lies farther than 2^-20 from a rounding tie (all but about
// one coordinate in half a million) it rounds to the same integer, so the
// extended sum is formed only near a tie.
int16_t AngleCoordinate(Extended y, Extended x, Extended turn, Extended half) {
  const double estimate =
      std::atan2(RoundToDouble(y), RoundToDouble(x)) / RoundToDouble(turn) * RoundToDouble(half) + RoundToDouble(half);
  const double below = std::floor(estimate), fraction = estimate - below;
  if (std::fabs(fraction - 0.5) > 0x1p-20 && std::fabs(estimate) < 32000)
    return static_cast<int16_t>(fraction > 0.5 ? below + 1 : below);
  return RoundToInt16(ArcTangent2(y, x) / turn * half + half);
}

bool IsFaceTerminator(const Face& face) { return face.a == kFaceTerminatorIndex && face.b == kFaceTerminatorIndex; }

// Each sum is formed in extended precision and stored as a float at once.
void AddToVector(Vector3& sum, const Vector3& term) {
  sum.x = StoreFloat(static_cast<Extended>(sum.x) + term.x);
  sum.y = StoreFloat(static_cast<Extended>(sum.y) + term.y);
  sum.z = StoreFloat(static_cast<Extended>(sum.z) + term.z);
}

}  // namespace

void ComputeFaceNormals(MeshStore& mesh) {
  // The terminator ends the list; the capacity bound only guards a store
  // that was never given one.
  for (uint32_t j = 0; j < mesh.faceCapacity && !IsFaceTerminator(mesh.faces[j]); ++j) {
    const Face& face = mesh.faces[j];
    // The second edge runs from B to C, not from A to C.
    const Vector3 e1 = SubtractVectors(mesh.vertices[face.a], mesh.vertices[face.b]);
    const Vector3 e2 = SubtractVectors(mesh.vertices[face.b], mesh.vertices[face.c]);
    // Scaled by a power of two, which the normalising takes out again: the
    // normal is the same wherever the plain product is a normal float, and a
    // face too small for one still gets its direction.
    Vector3 n = CrossProductDirection(e1, e2);
    NormalizeVector(n);
    mesh.faceNormals[j] = n;
  }
}

// One pass over the faces instead of one per vertex: every vertex still
// receives the normals of its faces in face order, so each float sum is the
// same. A face naming a vertex at two corners adds its normal once.
void ComputeVertexNormals(MeshStore& mesh) {
  const uint32_t vertexCount = mesh.vertexCount < mesh.vertexCapacity ? mesh.vertexCount : mesh.vertexCapacity;
  uint32_t* const useCount = mesh.vertexFaceCounts;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    mesh.vertexNormals[i] = {0.0f, 0.0f, 0.0f};
    useCount[i] = 0;
  }

  // There is one face normal per face, so at most faceCapacity faces count.
  const uint32_t faceCount = mesh.faceCount < mesh.faceCapacity ? mesh.faceCount : mesh.faceCapacity;
  for (uint32_t j = 0; j < faceCount; ++j) {
    const Face& face = mesh.faces[j];
    const Vector3& normal = mesh.faceNormals[j];
    const uint32_t corners[3] = {face.a, face.b, face.c};
    for (int corner = 0; corner < 3; ++corner) {
      const uint32_t index = corners[corner];
      const bool repeated = (corner >= 1 && index == corners[0]) || (corner == 2 && index == corners[1]);
      // An index past vertexCount names no vertex the per-vertex loop would visit.
      if (repeated || index >= vertexCount) continue;
      AddToVector(mesh.vertexNormals[index], normal);
      ++useCount[index];
    }
  }

  for (uint32_t i = 0; i < vertexCount; ++i) {
    Vector3& n = mesh.vertexNormals[i];
    const uint32_t k = useCount[i];
    if (k == 0) continue;  // no face uses it: it keeps the zero vector and is never drawn
    // Dividing before normalising changes the last bits; the result depends on it.
    n = {StoreFloat(n.x / static_cast<Extended>(k)), StoreFloat(n.y / static_cast<Extended>(k)),
         StoreFloat(n.z / static_cast<Extended>(k))};
    NormalizeVector(n);
  }
}

void ComputeSphericalTexCoords(MeshStore& mesh, const ViewSettings& view) {
  const Extended halfWidth = view.mapHalfWidth;
  const Extended halfHeight = view.mapHalfHeight;
  const uint32_t vertexCount = mesh.vertexCount < mesh.vertexCapacity ? mesh.vertexCount : mesh.vertexCapacity;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const Extended x = mesh.vertices[i].x, y = mesh.vertices[i].y, z = mesh.vertices[i].z;
    // r is the full length of the position, so v covers only a quarter of the map.
    const Extended r = SquareRoot(x * x + (y * y + z * z));
    mesh.texCoords[i] = {AngleCoordinate(x, z, kTwoPi, halfWidth), AngleCoordinate(y, r, kPi, halfHeight)};
  }
}
