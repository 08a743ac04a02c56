/*
 * Builds and combines column-major float matrices for 2D transforms and cameras. Fixed-size
 * generic loops do the matrix-matrix and matrix-vector products. Small vector helpers normalise,
 * cross and dot, and the camera builders use them to fill view, orthographic and perspective
 * matrices.
 */
#include "Renderer/MatrixHelpers.h"

#include <cmath>

namespace Kel {

namespace {

template <int N>
void Multiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < N; c++)
    {
        for (int r = 0; r < N; r++)
        {
            float sum = 0.f;
            for (int k = 0; k < N; k++)
            {
                // a[k * N + r] is element (r, k) of a and b[c * N + k] is element (k, c) of b, so
                // this is the row-times-column sum. out is written while a and b are still read,
                // so it must be a different array.
                sum += a[k * N + r] * b[c * N + k];
            }
            out[c * N + r] = sum;
        }
    }
}

template <int N>
void MultiplyVec(const float* v, const float* m, float* out)
{
    for (int r = 0; r < N; r++)
    {
        float sum = 0.f;
        for (int c = 0; c < N; c++)
        {
            // Row r of m dotted with v: m[c * N + r] walks row r across the columns.
            sum += m[c * N + r] * v[c];
        }
        out[r] = sum;
    }
}

void Normalize(float v[3])
{
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // anonymous namespace

void Translation3x3(float tx, float ty, float out[9])
{
    out[0] = 1.f;
    out[1] = 0.f;
    out[2] = 0.f;
    out[3] = 0.f;
    out[4] = 1.f;
    out[5] = 0.f;
    out[6] = tx;
    out[7] = ty;
    out[8] = 1.f;
}

void Scale3x3(float sx, float sy, float out[9])
{
    out[0] = sx;
    out[1] = 0.f;
    out[2] = 0.f;
    out[3] = 0.f;
    out[4] = sy;
    out[5] = 0.f;
    out[6] = 0.f;
    out[7] = 0.f;
    out[8] = 1.f;
}

void Rotation3x3(float degrees, float out[9])
{
    // Positive degrees turn counter-clockwise in a y-up frame: at 90 degrees column 0 becomes (0,
    // 1), sending the x axis onto y.
    float radians = (float)(degrees * 3.141592653589793 / 180.0);
    float c = cosf(radians);
    float s = sinf(radians);

    out[0] = c;
    out[1] = s;
    out[2] = 0.f;
    out[3] = -s;
    out[4] = c;
    out[5] = 0.f;
    out[6] = 0.f;
    out[7] = 0.f;
    out[8] = 1.f;
}

void Multiply3x3(const float a[9], const float b[9], float out[9])
{
    Multiply<3>(a, b, out);
}

void Multiply4x4(const float a[16], const float b[16], float out[16])
{
    Multiply<4>(a, b, out);
}

void MultiplyVec3Mat3(const float v[3], const float m[9], float out[3])
{
    MultiplyVec<3>(v, m, out);
}

void MultiplyVec4Mat4(const float v[4], const float m[16], float out[4])
{
    MultiplyVec<4>(v, m, out);
}

void ClipToWindow(const float v[4], int windowWidth, int windowHeight, float out[2])
{
    // Divides by w, then maps normalised -1..1 onto 0..size: x/w = 0 in an 800-pixel window lands
    // at 400.
    out[0] = ((v[0] / v[3]) * 0.5f + 0.5f) * windowWidth;
    out[1] = ((v[1] / v[3]) * 0.5f + 0.5f) * windowHeight;
}

void CreateViewMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                      float centerZ, float upX, float upY, float upZ, float out[16])
{
    const float eye[3] = {eyeX, eyeY, eyeZ};
    float f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    float u[3] = {upX, upY, upZ};
    Normalize(f);
    Normalize(u);

    float s[3];
    // Side is forward cross up. True up is then recomputed as side cross forward, so the three
    // axes are orthogonal even when the given up is not perpendicular to forward.
    Cross(f, u, s);
    Normalize(s);

    float v[3];
    Cross(s, f, v);

    out[0] = s[0];
    out[4] = s[1];
    out[8] = s[2];
    out[1] = v[0];
    out[5] = v[1];
    out[9] = v[2];
    // The third row holds -f because the camera looks down its negative z axis; for the same
    // reason the z translation is +f·eye.
    out[2] = -f[0];
    out[6] = -f[1];
    out[10] = -f[2];
    out[3] = 0.f;
    out[7] = 0.f;
    out[11] = 0.f;
    out[12] = -Dot(s, eye);
    out[13] = -Dot(v, eye);
    out[14] = Dot(f, eye);
    out[15] = 1.f;
}

void CreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar,
                       float out[16])
{
    for (int i = 0; i < 16; i++)
    {
        out[i] = 0.f;
    }
    // Maps left..right onto -1..1: with left 0 and right 800 the scale is 0.0025 and the offset is
    // -1.
    out[0] = 2.f / (right - left);
    out[5] = 2.f / (top - bottom);
    out[10] = -2.f / (zFar - zNear);
    out[12] = -(left + right) / (right - left);
    out[13] = -(bottom + top) / (top - bottom);
    out[14] = -(zNear + zFar) / (zFar - zNear);
    out[15] = 1.f;
}

void CreatePerspectiveMatrix(float fovYRadians, float aspect, float zNear, float zFar,
                             float out[16])
{
    float e = tanf(fovYRadians * 0.5f);

    for (int i = 0; i < 16; i++)
    {
        out[i] = 0.f;
    }
    // These reduce to 1 / (e * aspect) and 1 / e: a 90-degree field gives e = 1, so with aspect 2
    // the scales are 0.5 and 1.
    out[0] = (2.f * zNear) / (2.f * e * zNear * aspect);
    out[5] = (2.f * zNear) / (2.f * e * zNear);
    out[10] = -(zNear + zFar) / (zFar - zNear);
    out[11] = -1.f;
    out[14] = -2.f * zFar * zNear / (zFar - zNear);
}

} // namespace Kel
