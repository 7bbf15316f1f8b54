// The exact inverse of a 4 x 4 camera matrix, in double precision.
#pragma once

// By cofactors; a singular matrix (determinant exactly 0) gives the identity.
void InvertMatrix4(const double m[4][4], double inverse[4][4]);
