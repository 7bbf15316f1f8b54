/*
 * Converts curve and gradient records between their stored bytes and the JSON of a project. The
 * size of the stored bytes picks the kind in both directions. Reading starts from the effect's
 * default record, so whatever the JSON leaves out keeps its default; the rows are checked for
 * shape, number and order before their values are copied in. Writing goes the other way and passes
 * each float through the caller's number function.
 */
#include "app/project/RecordJson.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "params/Records.h"

namespace hostapp {

namespace {

// Bytes shorter than the record leave its remaining fields zero and longer ones are cut off;
// copying also avoids any demand on the alignment of the byte buffer.
template <typename Record>
Record FromBytes(const std::vector<uint8_t>& bytes)
{
    Record record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

template <typename Record>
std::vector<uint8_t> ToBytes(const Record& record)
{
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// The rows of an array of number rows, each of width numbers, ascending in its first column.
const nlohmann::json& RequireSortedRows(const nlohmann::json& value, const JsonPlace& place, size_t width,
                                        size_t most, const char* form)
{
    RequireArray(value, place);
    if (value.size() > most) place.Fail("expected at most " + std::to_string(most) + " entries, got " + std::to_string(value.size()));
    for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_array() || value[i].size() != width)
            place.Element(i).Fail(std::string("expected ") + form + ", got " + Describe(value[i]));
        // Equal neighbours are allowed. A first value that is not a number is passed over here and
        // left to the caller's RequireNumberIn.
        if (i > 0 && value[i][0].is_number() && value[i - 1][0].is_number() &&
            value[i][0].get<double>() < value[i - 1][0].get<double>())
            place.Element(i).Fail("expected entries in ascending order of their first number");
    }
    return value;
}

std::vector<uint8_t> GradientFromJson(const nlohmann::json& value, const JsonPlace& place,
                                      const std::vector<uint8_t>& flatDefault)
{
    RejectUnknownKeys(value, place, {"stops", "selected"});
    GradientRecord g = FromBytes<GradientRecord>(flatDefault);
    if (value.contains("stops")) {
        const JsonPlace at = place.Member("stops");
        const nlohmann::json& stops =
            RequireSortedRows(value["stops"], at, 4, GRADIENT_MAX_STOPS, "[position, red, green, blue]");
        std::memset(g.stops, 0, sizeof g.stops);
        g.count = (int32_t)stops.size();
        for (size_t i = 0; i < stops.size(); ++i) {
            // Relies on position, red, green and blue lying next to each other as four floats, in
            // the order of the JSON row.
            float* fields = &g.stops[i].position;
            for (size_t c = 0; c < 4; ++c) fields[c] = (float)RequireNumberIn(stops[i][c], at.Element(i).Element(c), 0.0, 1.0);
        }
        // An index into the old stops means nothing for the new ones, so the selection is cleared
        // unless the JSON names one.
        g.selected = -1;
    }
    // Must follow the stops, since the new count sets the limit: three stops allow -1 to 2.
    if (value.contains("selected")) g.selected = RequireWhole(value["selected"], place.Member("selected"), -1, g.count - 1);
    return ToBytes(g);
}

std::vector<uint8_t> CurveFromJson(const nlohmann::json& value, const JsonPlace& place,
                                   const std::vector<uint8_t>& flatDefault)
{
    RejectUnknownKeys(value, place, {"points"});
    CurveRecord c = FromBytes<CurveRecord>(flatDefault);
    if (!value.contains("points")) return ToBytes(c);
    const JsonPlace at = place.Member("points");
    const nlohmann::json& points = RequireSortedRows(value["points"], at, 2, CURVE_MAX_POINTS, "[x, y]");
    // Both are saved across the reset below, and top must be back in place before the loop, where
    // it is the upper limit of y.
    const float top = c.top;
    const int32_t tag = c.tag;
    c = CurveRecord{};  // unused entries and both spare arrays are stored as 0
    c.tag = tag;
    c.top = top;
    c.count = (int32_t)points.size();
    for (size_t i = 0; i < points.size(); ++i) {
        c.x[i] = (float)RequireNumberIn(points[i][0], at.Element(i).Element(0), 0.0, 1.0);
        c.y[i] = (float)RequireNumberIn(points[i][1], at.Element(i).Element(1), 0.0, c.top);
    }
    return ToBytes(c);
}

}  // namespace

std::vector<uint8_t> RecordFromJson(const nlohmann::json& value, const JsonPlace& place,
                                    const std::vector<uint8_t>& flatDefault)
{
    RequireObject(value, place);
    if (flatDefault.size() == sizeof(GradientRecord)) return GradientFromJson(value, place, flatDefault);
    return CurveFromJson(value, place, flatDefault);
}

// For 0.1f the text is 0.100000001, and the double read from it prints just that instead of
// 0.10000000149011612.
double JsonFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::strtod(text, nullptr);
}

nlohmann::json RecordToJson(const std::vector<uint8_t>& flat, double (*number)(float))
{
    if (flat.size() == sizeof(GradientRecord)) {
        const GradientRecord g = FromBytes<GradientRecord>(flat);
        nlohmann::json stops = nlohmann::json::array();
        // A stored count outside the array is clamped, so a damaged record cannot make the loop
        // read past the stops.
        for (int i = 0; i < std::clamp(g.count, 0, GRADIENT_MAX_STOPS); ++i) {
            const GradientStop& s = g.stops[i];
            stops.push_back({number(s.position), number(s.red), number(s.green), number(s.blue)});
        }
        // A selection that names none of the stops written becomes -1, for example 5 with two
        // stops.
        const int selected = g.selected >= 0 && g.selected < (int)stops.size() ? g.selected : -1;
        return {{"stops", stops}, {"selected", selected}};
    }
    const CurveRecord c = FromBytes<CurveRecord>(flat);
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i < std::clamp(c.count, 0, CURVE_MAX_POINTS); ++i)
        points.push_back({number(c.x[i]), number(c.y[i])});
    return {{"points", points}};
}

}  // namespace hostapp
