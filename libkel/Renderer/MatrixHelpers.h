#ifndef KEL_RENDERER_MATRIXHELPERS_H
#define KEL_RENDERER_MATRIXHELPERS_H

// Float matrices as GL takes them: column-major, element [c * n + r] is row r
// of column c. Outputs are separate arrays from the inputs and every element
// is written. Nothing is normalised, clamped or guarded against division by
// zero: callers pass sane cameras and planes.

namespace Kel {

void Translation3x3(float tx, float ty, float out[9]);
void Scale3x3(float sx, float sy, float out[9]);
void Rotation3x3(float degrees, float out[9]);

// out = a * b (b applied first).
void Multiply3x3(const float a[9], const float b[9], float out[9]);
void Multiply4x4(const float a[16], const float b[16], float out[16]);

// out = m * v.
void MultiplyVec3Mat3(const float v[3], const float m[9], float out[3]);
void MultiplyVec4Mat4(const float v[4], const float m[16], float out[4]);

// Clip coordinates to window pixels (origin bottom-left).
void ClipToWindow(const float v[4], int windowWidth, int windowHeight, float out[2]);

void CreateViewMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                      float centerZ, float upX, float upY, float upZ, float out[16]);
void CreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar,
                       float out[16]);
void CreatePerspectiveMatrix(float fovYRadians, float aspect, float zNear, float zFar,
                             float out[16]);

} // namespace Kel

#endif // KEL_RENDERER_MATRIXHELPERS_H
