// SPDX-License-Identifier: MIT
#include "quillantra-qt/readable_palette.h"

#include <algorithm>
#include <cmath>

namespace quillantra {

namespace {

// Adjusts a palette's muted text colours until they reach a minimum contrast. Colours are
// linearised and weighted into a luminance, and two luminances give the contrast ratio.
// readablePalette passes each muted colour to readable, which keeps it if the ratio suffices and
// otherwise searches the blend between normal text and background.
double channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& from, const QColor& to, double t) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The colour as drawn over the background (a translucent placeholder, say).
QColor over(const QColor& color, const QColor& background) {
  // Alpha is the blend weight: 0 gives the background, 1 the colour itself.
  return mix(background, QColor(color.red(), color.green(), color.blue()), color.alphaF());
}

QColor readable(const QColor& muted, const QColor& text, const QColor& background, double minimum) {
  const QColor shown = over(muted, background);
  // The ratio is measured on the blended colour, but the original is returned with its alpha
  // intact.
  if (contrastRatio(shown, background) >= minimum) return muted;
  // From the normal text towards the background, as far as the ratio allows (with a margin for
  // rounding to 8-bit channels).
  double lo = 0.0;
  double hi = 1.0;
  for (int i = 0; i < 20; ++i) {
    // Bisection: lo moves up to blends that pass, hi down to those that fail. Twenty halvings
    // leave a gap of about one millionth. If no tried blend passes, lo stays 0 and the result is
    // the plain text colour.
    const double t = (lo + hi) / 2;
    (contrastRatio(mix(text, background, t), background) >= minimum + 0.05 ? lo : hi) = t;
  }
  return mix(text, background, lo);
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette readablePalette(QPalette palette, double minimum) {
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor window = palette.color(group, QPalette::Window);
    const QColor base = palette.color(group, QPalette::Base);
    // The reference colours come from the Active group, whose Text and WindowText this loop never
    // changes, so the order of groups doesn't matter.
    const QColor windowText = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    palette.setColor(
        group, QPalette::PlaceholderText,
        readable(palette.color(group, QPalette::PlaceholderText), text, base, minimum));
    if (group == QPalette::Disabled) {
      palette.setColor(
          group, QPalette::WindowText,
          readable(palette.color(group, QPalette::WindowText), windowText, window, minimum));
      // Disabled text may sit on the base (a field) or on the window (a label-like view).
      QColor onBase = readable(palette.color(group, QPalette::Text), text, base, minimum);
      // A colour that already passes on the window too is kept; otherwise it is adjusted again,
      // this time against the window.
      palette.setColor(group, QPalette::Text,
                       contrastRatio(onBase, window) >= minimum
                           ? onBase
                           : readable(onBase, text, window, minimum));
    }
  }
  return palette;
}

}  // namespace quillantra
