#pragma once

#include <QRgb>

#include <algorithm>
#include <cmath>

// A channel of a pixel, 0..255, in linear light.
inline double LinearChannel(int c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Relative luminance of a colour in linear light, as contrast ratios are
// reckoned.
inline double Luminance(double linearRed, double linearGreen, double linearBlue) {
  return 0.2126 * linearRed + 0.7152 * linearGreen + 0.0722 * linearBlue;
}

// Relative luminance of a pixel.
inline double Luminance(QRgb rgb) {
  return Luminance(LinearChannel(qRed(rgb)), LinearChannel(qGreen(rgb)), LinearChannel(qBlue(rgb)));
}

// The contrast ratio of two luminances, 1 to 21.
inline double ContrastOfLuminances(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The contrast ratio of two pixels, 1 to 21.
inline double Contrast(QRgb a, QRgb b) { return ContrastOfLuminances(Luminance(a), Luminance(b)); }
