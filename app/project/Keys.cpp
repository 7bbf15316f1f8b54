/*
 * Reads key lists out of JSON and works out how far a time has progressed between two keys.
 * ReadKeys checks the times and easings and passes the keys to a callback in order. FindSegment
 * picks the pair of keys around a time with a linear fraction, and EasedProgress bends that
 * fraction by the easings on the two facing sides. The search depends on rising times, which
 * ReadKeys enforces.
 */
#include "app/project/Keys.h"
#include <string>

namespace hostapp {

namespace {

// One coordinate of the Bezier from 0 to 1 through the handles p1 and p2, at parameter s.
double Bezier(double p1, double p2, double s)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s;
}

double ReadInfluence(const nlohmann::json& object, const char* side, const JsonPlace& place)
{
    // Zero means no easing on that side, which is why an explicit influence must be above 0.
    if (!object.contains(side)) return 0.0;
    const JsonPlace at = place.Member(side);
    const double percent = RequireNumber(object[side], at);
    if (!(percent > 0.0 && percent <= 100.0)) at.Fail("expected an influence in percent, above 0 and at most 100, got " + Describe(object[side]));
    return percent / 100.0;
}

KeyEasing ReadEasing(const nlohmann::json& value, const JsonPlace& place, bool eases)
{
    KeyEasing easing;
    const char* expected = eases ? "expected \"linear\", \"hold\", \"ease\", \"easeIn\", \"easeOut\" or {\"in\": percent, \"out\": percent}"
                                 : "this value holds each key until the next; expected \"hold\" or nothing";
    if (value.is_object() && eases) {
        RejectUnknownKeys(value, place, {"in", "out"});
        easing.easeIn = ReadInfluence(value, "in", place);
        easing.easeOut = ReadInfluence(value, "out", place);
        return easing;
    }
    const std::string name = value.is_string() ? value.get<std::string>() : "";
    if (name == "hold") {
        easing.hold = true;
    } else if (eases && (name == "ease" || name == "easeIn" || name == "easeOut")) {
        // easeIn shapes the arrival at a key and easeOut the departure from it, so each one-sided
        // name leaves the other side at zero.
        easing.easeIn = name == "easeOut" ? 0.0 : EASE_INFLUENCE;
        easing.easeOut = name == "easeIn" ? 0.0 : EASE_INFLUENCE;
    } else if (!eases || name != "linear") {
        place.Fail(std::string(expected) + ", got " + Describe(value));
    }
    return easing;
}

}  // namespace

KeySegment FindSegment(const std::vector<double>& times, double seconds)
{
    KeySegment s;
    if (times.empty() || seconds <= times.front()) return s;
    // Returning here from the last key on guarantees a later key for the code below, so right
    // stays in range and the divisor is above zero.
    if (seconds >= times.back()) {
        s.left = s.right = times.size() - 1;
        return s;
    }
    while (s.left + 1 < times.size() && times[s.left + 1] <= seconds) ++s.left;
    s.right = s.left + 1;
    // With keys at 0, 2 and 6, time 3 gives left 1, right 2 and fraction (3 - 2) / 4 = 0.25.
    s.fraction = (seconds - times[s.left]) / (times[s.right] - times[s.left]);
    return s;
}

double EasedProgress(const KeyEasing& left, const KeyEasing& right, double fraction)
{
    // A hold on the left key wins over the right key's easing: its value stays until the next
    // key's time.
    if (left.hold) return 0.0;
    const double out = left.easeOut, in = right.easeIn;
    if (out == 0.0 && in == 0.0) return fraction;
    // An eased side gets a flat handle whose length is the influence. An uneased side gets its
    // handle at a third of the straight line, which adds no bend of its own.
    const double x1 = out > 0.0 ? out : 1.0 / 3.0, y1 = out > 0.0 ? 0.0 : 1.0 / 3.0;
    const double x2 = in > 0.0 ? 1.0 - in : 2.0 / 3.0, y2 = in > 0.0 ? 1.0 : 2.0 / 3.0;
    // With handles inside the segment the time coordinate never falls as s grows, so halving
    // the interval finds the s at which it reaches fraction (to about 1e-16).
    double low = 0.0, high = 1.0;
    for (int step = 0; step < 54; ++step) {
        const double mid = 0.5 * (low + high);
        if (Bezier(x1, x2, mid) < fraction)
            low = mid;
        else
            high = mid;
    }
    // The s found on the time curve is put into the value curve. With equal influences on both
    // sides, fraction 0.5 gives 0.5.
    return Bezier(y1, y2, 0.5 * (low + high));
}

void ReadKeys(const nlohmann::json& keys, const JsonPlace& place, bool eases, const KeyReader& add)
{
    RequireArray(keys, place);
    if (keys.empty()) place.Fail("expected at least one [seconds, value] key");
    double before = 0.0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const JsonPlace one = place.Element(i);
        if (!keys[i].is_array() || keys[i].size() < 2 || keys[i].size() > 3)
            one.Fail("expected [seconds, value] or [seconds, value, easing], got " + Describe(keys[i]));
        const double seconds = RequireNumber(keys[i][0], one.Element(0));
        // The first key has no predecessor and may have any time, even a negative one. Equal times
        // are refused.
        if (i > 0 && !(seconds > before))
            one.Element(0).Fail("expected a time later than the key before, " + FormatNumber(before));
        before = seconds;
        KeyEasing easing;
        if (keys[i].size() == 3) easing = ReadEasing(keys[i][2], one.Element(2), eases);
        // For values that cannot be blended, a key without an easing must hold too, not fall back
        // to linear.
        if (!eases) easing.hold = true;
        // The callback gets the raw value with its place, so it does the checking. Keys before a
        // faulty one have already been delivered when the error is thrown.
        add(seconds, keys[i][1], one.Element(1), easing);
    }
}

}  // namespace hostapp
