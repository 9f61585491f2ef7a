/*
 * Turns the text and numbers of the run options into checked values: a frame time, a frame count,
 * and messages for those out of range. ParseFrameTime has to accept dt first, because the length
 * check and the frame count both divide by it and do not test it for zero.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Velkor::App {
namespace {
bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be used, so "0.02s" fails; from_chars also reads "inf" and "nan", which
    // the last test rejects.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}
}  // namespace

std::int64_t FramesToRun(const RunOptions& options) {
    if (options.frames) return *options.frames;
    // 2.5 frames round up to 3, while the 1e-9 keeps a rounding error just above a whole number
    // from adding a frame.
    if (options.seconds) return static_cast<std::int64_t>(std::ceil(*options.seconds / options.dt - 1e-9));
    return 600;
}

bool ParseFrameTime(const std::string& text, double& seconds, std::string& error) {
    const auto slash = text.find('/');
    double value = 0.0;
    bool ok = false;
    if (slash == std::string::npos) {
        ok = ParseNumber(text, value);
    } else {
        double numerator = 0.0, denominator = 0.0;
        ok = ParseNumber(text.substr(0, slash), numerator) && ParseNumber(text.substr(slash + 1), denominator) &&
             denominator != 0.0;
        if (ok) value = numerator / denominator;
    }
    if (!ok || !(value > 0.0) || value > 1.0) {
        error = "--dt: expected seconds per frame in (0, 1], such as 1/60 or 0.02, not \"" + text + "\"";
        return false;
    }
    // 1e-50, for instance, is positive as a double but 0 as a float.
    if (!(static_cast<float>(value) > 0.0f)) {  // the world steps in float seconds
        error = "--dt: " + text + " s per frame is 0 s as a float; give a longer frame time";
        return false;
    }
    seconds = value;
    return true;
}

bool CheckRunLength(const RunOptions& options, std::string& error) {
    if (options.seconds && !(*options.seconds > 0.0 && std::isfinite(*options.seconds))) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", *options.seconds);
        error = std::string("--seconds: expected a positive number of seconds, not ") + text;
        return false;
    }
    if (options.seconds && !(*options.seconds / options.dt <= static_cast<double>(kMaxFrames))) {
        error = "--seconds: more than " + std::to_string(kMaxFrames) + " frames at " + FrameTimeText(options.dt) +
                " s per frame";
        return false;
    }
    return true;
}

std::string FrameTimeText(double seconds) {
    const double perSecond = 1.0 / seconds;
    // 0.02 gives 50 and prints as 1/50; 0.03 gives 33.33 and falls through to decimals. The upper
    // bound keeps the conversion to long long in range.
    if (perSecond < 1e15 && std::abs(perSecond - std::round(perSecond)) < 1e-6 && perSecond >= 1.0)
        return "1/" + std::to_string(static_cast<long long>(std::round(perSecond)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", seconds);
    return buffer;
}

}  // namespace Velkor::App
