// The frame's composition camera and its depth-of-field values, or its absence.
#pragma once

struct CameraView {
    bool hasCamera;
    double viewMatrix[4][4];  // world to camera; row vectors, translation in the last row
    double imagePlaneDistance;
    float centerX, centerY;  // half the image plane's width and height
    bool dofActive;
    float focusDistance, aperture, zoom;
};
