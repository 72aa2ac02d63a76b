// Frame rate and input delay of a window run.

#include "host/window/run_stats.h"

#include <algorithm>
#include <cstdio>

namespace host {

void RunStats::inputDelivered(uint64_t hostNs)
{
    delivered_.push_back(hostNs);
}

void RunStats::frameStart(uint64_t nowNs)
{
    if (boundaries_ == 0) {
        // Input of the title and the menu waited for the walk to start; it is not the walk's delay.
        delivered_.clear();
    }
    if (boundaries_ <= 1) {
        // The walk's first frame begins wherever the start-up ended; from its end on, every frame
        // is a whole number of the display's frames, and the rate counts from there.
        firstNs_ = nowNs;
    }
    for (const uint64_t t : seen_) {
        delaysNs_.push_back(nowNs > t ? nowNs - t : 0);
    }
    seen_.swap(delivered_);
    delivered_.clear();
    lastNs_ = nowNs;
    ++boundaries_;
}

double RunStats::seconds() const
{
    return static_cast<double>(lastNs_ - firstNs_) / 1e9;
}

double RunStats::medianDelayMs() const
{
    if (delaysNs_.empty()) {
        return -1.0;
    }
    std::vector<uint64_t> sorted = delaysNs_;
    const size_t mid = sorted.size() / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid), sorted.end());
    double median = static_cast<double>(sorted[mid]);
    if (sorted.size() % 2 == 0) {
        median = (median +
                  static_cast<double>(
                      *std::max_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid)))) /
                 2.0;
    }
    return median / 1e6;
}

std::string RunStats::line() const
{
    const double t = seconds();
    const double fps = t > 0.0 ? static_cast<double>(frames()) / t : 0.0;
    char delay[32];
    if (const double m = medianDelayMs(); m >= 0.0) {
        std::snprintf(delay, sizeof delay, "%.1f", m);
    } else {
        std::snprintf(delay, sizeof delay, "-");
    }
    char text[160];
    std::snprintf(text, sizeof text, "velmora: %llu frames in %.2f s, %.1f fps, input delay %s ms (median)\n",
                  static_cast<unsigned long long>(frames()), t, fps, delay);
    return text;
}

}   // namespace host
