#pragma once
// How well a picture joins itself when repeated: the mean difference between the last and the
// first column (or row), over the median of the same mean for every neighbouring pair inside.
// About 1 for a picture that tiles; a cut through a picture gives several times that.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tooltest {

// value(x, y) of a width x height picture, on any scale where differences mean something.
using PictureValue = std::function<double(int x, int y)>;

inline double seamRatio(int width, int height, const PictureValue& value, bool acrossColumns)
{
    const int lines = acrossColumns ? width : height;
    const int length = acrossColumns ? height : width;
    const auto at = [&](int line, int i) { return acrossColumns ? value(line, i) : value(i, line); };
    const auto meanDifference = [&](int a, int b) {
        double sum = 0.0;
        for (int i = 0; i < length; ++i) {
            sum += std::abs(at(a, i) - at(b, i));
        }
        return sum / length;
    };
    std::vector<double> inside;
    for (int line = 0; line + 1 < lines; ++line) {
        inside.push_back(meanDifference(line, line + 1));
    }
    std::nth_element(inside.begin(), inside.begin() + static_cast<std::ptrdiff_t>(inside.size() / 2),
                     inside.end());
    const double median = inside[inside.size() / 2];
    return meanDifference(lines - 1, 0) / median;
}

inline constexpr double kSeamless = 1.6;

}   // namespace tooltest
