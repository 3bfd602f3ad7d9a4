// Pearson correlation of pairs of values, summed as they come.
#pragma once

#include <cmath>

namespace testsupport {

struct Correlation {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  long n = 0;
  void Add(double a, double b) {
    sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    ++n;
  }
  // The coefficient, or 0 when either side does not vary (or no pair was added).
  double Value() const {
    if (n == 0) return 0.0;
    const double cov = sab / n - (sa / n) * (sb / n);
    const double va = saa / n - (sa / n) * (sa / n);
    const double vb = sbb / n - (sb / n) * (sb / n);
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
  }
};

}  // namespace testsupport
