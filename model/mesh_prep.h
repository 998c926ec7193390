/*
 * Derives normals and texture coordinates from mesh positions.
 */
#pragma once
#include "scene/state.h"

void ComputeFaceNormals(MeshStore& mesh);
/* Averages faceNormals, so run ComputeFaceNormals first. */
void ComputeVertexNormals(MeshStore& mesh);
void ComputeSphericalTexCoords(MeshStore& mesh, const ViewSettings& view);
