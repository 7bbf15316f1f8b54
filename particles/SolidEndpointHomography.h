// The projective mapping from output pixels to layer pixels of a solid plane.
#pragma once

// h[0..8] maps an output pixel (X, Y) to the layer: u = (h0 X + h1 Y + h2) / w,
// v = (h3 X + h4 Y + h5) / w, w = h6 X + h7 Y + h8, with h8 = 1.
struct PlaneMapping {
    double h[9];
};

// Solves the mapping that takes screen (x[i], y[i]) to layer (u[i], v[i]), i = 0..3.
// Returns false when the four points give a singular system (pivot below 1e-12).
bool SolveHomography(const double x[4], const double y[4], const double u[4], const double v[4],
                     PlaneMapping* mapping);
