#pragma once

// The colour-model helpers of the recolouring. Their rounding and edge behaviour decide which
// pixels change, so they are kept exactly as the host's images were tuned for: hue is a fraction
// of a turn, value is on the scale of the inputs, and a hue outside [0, 1) is not wrapped.
void RGBtoHSV(float r, float g, float b, float *h, float *s, float *v);
void HSVtoRGB(float h, float s, float v, float *r, float *g, float *b);
