// Gauss-Jordan elimination with partial pivoting over the eight mapping equations.
#include "particles/SolidEndpointHomography.h"
#include <cmath>
#include <utility>

namespace {

// Finds the projective mapping that carries four screen points to four layer points.
// BuildEquations writes two linear equations for each point, and SolveHomography reduces them to
// the identity, using PivotRow to choose each divisor, so the last column ends up holding the
// answer.
constexpr int HOMOGRAPHY_UNKNOWNS = 8;
constexpr double HOMOGRAPHY_MIN_PIVOT = 1e-12;

typedef double AugmentedRow[HOMOGRAPHY_UNKNOWNS + 1];

void BuildEquations(const double x[4], const double y[4], const double u[4], const double v[4],
                    AugmentedRow rows[HOMOGRAPHY_UNKNOWNS])
{
    for (int i = 0; i < 4; ++i) {
        AugmentedRow& ru = rows[2 * i];
        AugmentedRow& rv = rows[2 * i + 1];
        // Comes from multiplying u = (h0 x + h1 y + h2) / w by w and moving the h6 and h7 terms
        // left. For x = 2, y = 3, u = 4 the row ends in -8, -12, 4.
        const double eu[] = {x[i], y[i], 1.0, 0.0, 0.0, 0.0, -u[i] * x[i], -u[i] * y[i], u[i]};
        const double ev[] = {0.0, 0.0, 0.0, x[i], y[i], 1.0, -v[i] * x[i], -v[i] * y[i], v[i]};
        for (int c = 0; c <= HOMOGRAPHY_UNKNOWNS; ++c) {
            ru[c] = eu[c];
            rv[c] = ev[c];
        }
    }
}

// The first row at or below the diagonal with the largest magnitude in the column.
int PivotRow(const AugmentedRow rows[HOMOGRAPHY_UNKNOWNS], int column)
{
    int best = column;
    for (int r = column + 1; r < HOMOGRAPHY_UNKNOWNS; ++r)
        if (std::fabs(rows[r][column]) > std::fabs(rows[best][column])) best = r;
    return best;
}

}  // namespace

bool SolveHomography(const double x[4], const double y[4], const double u[4], const double v[4],
                     PlaneMapping* mapping)
{
    AugmentedRow rows[HOMOGRAPHY_UNKNOWNS];
    BuildEquations(x, y, u, v, rows);
    for (int col = 0; col < HOMOGRAPHY_UNKNOWNS; ++col) {
        const int pivot = PivotRow(rows, col);
        // Two coinciding screen points end here, for example. The mapping has not been written
        // yet, so it keeps its old contents.
        if (std::fabs(rows[pivot][col]) < HOMOGRAPHY_MIN_PIVOT) return false;
        if (pivot != col) std::swap(rows[pivot], rows[col]);
        // Copied first, because the loop overwrites the pivot itself with 1; f below is copied for
        // the same reason.
        const double p = rows[col][col];
        for (int c = 0; c <= HOMOGRAPHY_UNKNOWNS; ++c) rows[col][c] /= p;
        // Rows above are cleared too, so no back substitution is needed.
        for (int r = 0; r < HOMOGRAPHY_UNKNOWNS; ++r) {
            if (r == col) continue;
            const double f = rows[r][col];
            for (int c = 0; c <= HOMOGRAPHY_UNKNOWNS; ++c) rows[r][c] -= f * rows[col][c];
        }
    }
    for (int i = 0; i < HOMOGRAPHY_UNKNOWNS; ++i) mapping->h[i] = rows[i][HOMOGRAPHY_UNKNOWNS];
    mapping->h[8] = 1.0;
    return true;
}
