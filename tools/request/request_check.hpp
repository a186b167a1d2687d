// The checks a request passes before any work, shared by the TOML and the
// JSON request files. They refuse what timecalc leaves undefined (dates that
// do not exist, values outside their ranges, several modes, IV frames past
// the MT19937 output) and what would silently search less than asked (a
// first value after its last, positions past 2800, a Timer0 hit count no key
// combination can reach). Only the parameters the request's mode reads are
// checked: the others take no part in the search.
#pragma once

#include <string>

#include "common/timecalc_args.hpp"
#include "request/request_fields.hpp"

namespace tarn_request {

// Limits shared by the checks and the TOML fields.
inline constexpr int kLastPosition = 2800;       // the modes examine no position after it
inline constexpr int kLastIvFrame = 618;         // outputs 618 to 623 are the last six
inline constexpr int kLastShiftedIvFrame = 617;  // the shifted order reads one output further
inline constexpr int kLastTimer0 = 0xFFFF;

// What a check is about; the naming turns it into the field as the user
// wrote it.
enum class CheckSubject {
    Modes,
    FirstDay,
    LastDay,
    DayOrder,
    Hours,
    Minutes,
    Seconds,
    Timer0,
    Timer0Hits,
    Positions,
    IvFrames,
    IvBoundH,  // then A, B, C, D, S in order
    IvBoundA,
    IvBoundB,
    IvBoundC,
    IvBoundD,
    IvBoundS,
    NatureOffset,
};

// How one request format names the fields of a subject.
class RequestNaming {
public:
    virtual ~RequestNaming() = default;
    // "field = value as the user wrote it", e.g. "time.hours = [0, 25]".
    virtual std::string describe(CheckSubject subject, const tarn_tools::TimecalcArgs& args) const = 0;
    // A year as the format writes it (2013 in TOML, 13 in JSON).
    virtual std::string year(int32_t twoDigitYear) const = 0;
    virtual std::string yearRange() const = 0;  // "2000 to 2099"
};

// The mode that runs, in timecalc's own order of the flags; meaningful once
// the mode check of checkRequest has passed.
RequestMode requestModeOf(const tarn_tools::TimecalcArgs& args);

// timecalc's own parameter names, as the JSON files use them.
const RequestNaming& timecalcNaming();

// True when the request may run; otherwise `error` holds one message naming
// the field, its value and what is allowed.
bool checkRequest(const tarn_tools::TimecalcArgs& args, const RequestNaming& naming, std::string& error);

}  // namespace tarn_request
