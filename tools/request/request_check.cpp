/*
 * Turns a filled TimecalcArgs into a yes or a single error message before a search starts.
 * checkRequest builds a short-lived Checker, whose run() calls one method per subject and stops at
 * the first that returns text. The mode flags come first, because the mode picked from them
 * decides which later checks apply, by way of the section table behind findRequestSection. Checker
 * knows only subjects and reasons; the RequestNaming passed in supplies the field names and
 * values, so one set of rules serves several request formats.
 */
#include "request/request_check.hpp"

#include <optional>

#include "request/request_fields.hpp"
#include "request/request_file.hpp"

namespace tarn_request {
namespace {

// A flag slot is on only when its lowest byte is 1, as timecalc reads it.
bool flagOn(int32_t slot) { return (slot & 0xFF) == 1; }

using Mode = RequestMode;

// Whether the mode reads a section, as the table of fields says.
bool reads(Mode m, std::string_view section) {
    // An unknown section name gives false rather than an error, so a misspelt name in run() would
    // silently drop that check.
    const RequestSection* s = findRequestSection(section);
    return s && readsIn(s->modes, m);
}

// February has 28 days in the walk, leap years included.
int walkMonthLength(int32_t month) {
    // The default also catches months outside 1 to 12; day() has refused those before it calls
    // this.
    switch (month) {
        case 2: return 28;
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        default: return 31;
    }
}

// The month must be 1 to 12, since it indexes the table with no check of its own.
const char* monthName(int32_t month) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    return names[month - 1];
}

// Each check returns nullopt when it passes and the complete message when it fails. The checks
// change nothing, so only their order in run() decides which of several faults is reported.
class Checker {
public:
    Checker(const tarn_tools::TimecalcArgs& args, const RequestNaming& naming) : a_(args), naming_(naming) {}

    std::optional<std::string> run() {
        if (auto e = modes()) return e;
        if (auto e = dates()) return e;
        if (auto e = times()) return e;
        if (auto e = timer0()) return e;
        // This has to follow modes(): with two flags on, requestModeOf would quietly return
        // whichever it tests first.
        const Mode mode = requestModeOf(a_);
        // Mode Window reads positions but neither frames nor ivs, for example, so a reversed
        // ivBounds pair left in its arguments does not stop it.
        if (reads(mode, "positions"))
            if (auto e = positions(mode)) return e;
        if (reads(mode, "frames"))
            if (auto e = ivFrames()) return e;
        if (reads(mode, "ivs"))
            if (auto e = ivBounds()) return e;
        return std::nullopt;
    }

private:
    std::string fail(CheckSubject subject, const std::string& why) const {
        return naming_.describe(subject, a_) + ": " + why;
    }

    std::optional<std::string> modes() const {
        // ivPidMode is left out of the count and judged below. windowMode with lcgIvMode gives on
        // = 2 and fails; inheritanceMode with ivPidMode gives on = 1 and passes; ivPidMode alone
        // gives on = 0 and passes.
        const int32_t flags[] = {a_.windowMode, a_.lcgIvMode, a_.patternMode, a_.shuffleMode, a_.inheritanceMode};
        int on = 0;
        for (int32_t f : flags) on += flagOn(f) ? 1 : 0;
        // ivPidMode alone selects its own mode; beside inheritanceMode it
        // adds the rare test, beside any other mode it is a second mode.
        if (on > 1 || (on == 1 && flagOn(a_.ivPidMode) && !flagOn(a_.inheritanceMode)))
            return fail(CheckSubject::Modes,
                        "a request selects one mode (only ivPidMode may join inheritanceMode, for its rare test)");
        return std::nullopt;
    }

    // The month is checked before the length of the month, because monthName and walkMonthLength
    // rely on it.
    std::optional<std::string> day(CheckSubject subject, int32_t year, int32_t month, int32_t dayOfMonth) const {
        if (year < 0 || year > 99) return fail(subject, "a year is " + naming_.yearRange());
        if (month < 1 || month > 12) return fail(subject, "a month is 1 to 12");
        if (dayOfMonth < 1) return fail(subject, "a day of the month starts at 1");
        // 29 February gets its own message, ahead of the general test, because the day may exist
        // in the calendar. 30 February falls through to "February has 28 days".
        if (month == 2 && dayOfMonth == 29)
            return fail(subject,
                        "the search walks 28 days in every February, leap years too, so 29 February is never "
                        "searched (use 28 February or 1 March)");
        if (dayOfMonth > walkMonthLength(month))
            return fail(subject,
                        std::string(monthName(month)) + " has " + std::to_string(walkMonthLength(month)) + " days");
        return std::nullopt;
    }

    std::optional<std::string> dates() const {
        const auto& d = a_.dateRange;
        if (auto e = day(CheckSubject::FirstDay, d[0], d[1], d[2])) return e;
        if (auto e = day(CheckSubject::LastDay, d[3], d[4], d[5])) return e;
        // Both days are valid here, so month and day fit in two decimal digits each and the
        // numbers sort as the dates do: 2 January 2013 becomes 130102.
        const long first = d[0] * 10000L + d[1] * 100L + d[2], last = d[3] * 10000L + d[4] * 100L + d[5];
        if (first > last) return fail(CheckSubject::DayOrder, "the first day is after the last");
        return std::nullopt;
    }

    // The index is 0 for hours, 1 for minutes and 2 for seconds; the last value of the same unit
    // lies three slots on.
    std::optional<std::string> timeRange(CheckSubject subject, int index, int32_t highest, const char* unit,
                                         const char* article) const {
        const int32_t first = a_.timeRange[index], last = a_.timeRange[index + 3];
        for (int32_t v : {first, last})
            if (v < 0 || v > highest)
                return fail(subject, std::string(article) + " " + unit + " is 0 to " + std::to_string(highest));
        // Each unit is compared by itself, so 15:30 to 16:10 is refused: the hours 15 to 16 are in
        // order, but the minutes 30 to 10 are not.
        if (first > last)
            return fail(subject, std::string("the first ") + unit + " is after the last (hours, minutes and seconds " +
                                     "are three separate ranges)");
        return std::nullopt;
    }

    std::optional<std::string> times() const {
        if (auto e = timeRange(CheckSubject::Hours, 0, 23, "hour", "an")) return e;
        if (auto e = timeRange(CheckSubject::Minutes, 1, 59, "minute", "a")) return e;
        return timeRange(CheckSubject::Seconds, 2, 59, "second", "a");
    }

    std::optional<std::string> timer0() const {
        for (int32_t v : {a_.timer0Min, a_.timer0Max})
            if (v < 0 || v > kLastTimer0) return fail(CheckSubject::Timer0, "a Timer0 value is 0 to 65535 (0xFFFF)");
        if (a_.timer0Min > a_.timer0Max) return fail(CheckSubject::Timer0, "the first Timer0 value is above the last");
        // Both ends are included: 0xC79 to 0xC7B is 3 values, so 3 hits may be asked for and 4 are
        // refused. The range check above keeps the count between 1 and 65536.
        const int32_t count = a_.timer0Max - a_.timer0Min + 1;
        if (a_.minTimer0Hits > count)
            return fail(CheckSubject::Timer0Hits, "only " + std::to_string(count) +
                                                      " Timer0 values are searched, so no key combination could "
                                                      "have that many with hits");
        return std::nullopt;
    }

    std::optional<std::string> positions(Mode mode) const {
        if (a_.advanceMin < 0) return fail(CheckSubject::Positions, "positions start at 0");
        if (a_.advanceMax > kLastPosition)
            return fail(CheckSubject::Positions, "the search examines positions 0 to 2800 only");
        if (a_.advanceMin > a_.advanceMax) return fail(CheckSubject::Positions, "the first position is after the last");
        // The sum is taken in 64 bits so that it cannot overflow. Testing the first position is
        // enough, as later ones lie higher: with advanceMin 5 an offset of -5 passes and -6 is
        // refused.
        if (mode == Mode::LcgIv && static_cast<int64_t>(a_.advanceMin) + a_.natureOffset < 0)
            return fail(CheckSubject::NatureOffset,
                        "the nature word of the first position would lie before position 0");
        return std::nullopt;
    }

    std::optional<std::string> ivFrames() const {
        const bool shifted = flagOn(a_.ivOrderShifted);
        const int32_t last = shifted ? kLastShiftedIvFrame : kLastIvFrame;
        if (a_.ivFrameMin < 0) return fail(CheckSubject::IvFrames, "IV frames start at 0");
        if (a_.ivFrameMax > last)
            return fail(CheckSubject::IvFrames,
                        "a seed has 624 MT19937 outputs, so the last IV frame is " + std::to_string(last) +
                            (shifted ? " with the shifted order" : " (617 with the shifted order)"));
        // With the two tests above this gives 0 <= first <= last <= limit, so a negative last
        // frame is caught here too.
        if (a_.ivFrameMin > a_.ivFrameMax) return fail(CheckSubject::IvFrames, "the first IV frame is after the last");
        return std::nullopt;
    }

    std::optional<std::string> ivBounds() const {
        static const char* const stats[] = {"H", "A", "B", "C", "D", "S"};
        // Slots 0 to 5 hold the greatest values and 6 to 11 the least, both in the order of stats.
        // Equal bounds pass and ask for exactly one value. The cast needs the IvBound subjects to
        // stay consecutive in that order: s = 2 gives IvBoundB.
        for (int s = 0; s < 6; ++s)
            if (a_.ivBounds[6 + s] > a_.ivBounds[s])
                return fail(static_cast<CheckSubject>(static_cast<int>(CheckSubject::IvBoundH) + s),
                            std::string("the least ") + stats[s] + " is above the greatest, so no value could pass");
        return std::nullopt;
    }

    // Both are references, so the arguments and the naming must outlive the Checker; checkRequest
    // uses it within one expression.
    const tarn_tools::TimecalcArgs& a_;
    const RequestNaming& naming_;
};

// Reads exactly n values from the pointer, so n may not exceed the length of the array passed.
std::string list(const int32_t* values, std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "]";
}

class TimecalcNaming final : public RequestNaming {
public:
    std::string describe(CheckSubject subject, const tarn_tools::TimecalcArgs& a) const override {
        using S = CheckSubject;
        switch (subject) {
            case S::Modes: {
                std::string on;
                const std::pair<const char*, int32_t> flags[] = {
                    {"windowMode", a.windowMode},           {"lcgIvMode", a.lcgIvMode},
                    {"patternMode", a.patternMode},         {"shuffleMode", a.shuffleMode},
                    {"inheritanceMode", a.inheritanceMode}, {"ivPidMode", a.ivPidMode}};
                // Lists just the flags that are on, with their raw slot values: 257 has a lowest
                // byte of 1, so it counts as on and is shown as 257.
                for (const auto& [name, value] : flags)
                    if (flagOn(value))
                        on += (on.empty() ? "" : ", ") + std::string(name) + " = " + std::to_string(value);
                return on;
            }
            case S::FirstDay:
            case S::LastDay:
            case S::DayOrder: return "dateRange = " + list(a.dateRange.data(), 6);
            case S::Hours:
            case S::Minutes:
            case S::Seconds: return "timeRange = " + list(a.timeRange.data(), 6);
            case S::Timer0:
                return "timer0Min = " + std::to_string(a.timer0Min) + ", timer0Max = " + std::to_string(a.timer0Max);
            case S::Timer0Hits: return "minTimer0Hits = " + std::to_string(a.minTimer0Hits);
            case S::Positions:
                return "advanceMin = " + std::to_string(a.advanceMin) +
                       ", advanceMax = " + std::to_string(a.advanceMax);
            case S::IvFrames:
                return "ivFrameMin = " + std::to_string(a.ivFrameMin) +
                       ", ivFrameMax = " + std::to_string(a.ivFrameMax);
            case S::NatureOffset:
                return "natureOffset = " + std::to_string(a.natureOffset) +
                       " with advanceMin = " + std::to_string(a.advanceMin);
            // The six IvBound subjects end here and show all twelve bounds, as they share one
            // parameter.
            default: return "ivBounds = " + list(a.ivBounds.data(), 12);
        }
    }
    std::string year(int32_t twoDigitYear) const override { return std::to_string(twoDigitYear); }
    std::string yearRange() const override { return "0 to 99 (2000 to 2099)"; }
};

}  // namespace

// inheritanceMode is tested before ivPidMode because the two may be on together, and the pair
// means mode Inheritance. No flag at all means mode Iv.
RequestMode requestModeOf(const tarn_tools::TimecalcArgs& a) {
    if (flagOn(a.windowMode)) return Mode::Window;
    if (flagOn(a.shuffleMode)) return Mode::Shuffle;
    if (flagOn(a.patternMode)) return Mode::Pattern;
    if (flagOn(a.lcgIvMode)) return Mode::LcgIv;
    if (flagOn(a.inheritanceMode)) return Mode::Inheritance;
    if (flagOn(a.ivPidMode)) return Mode::IvPid;
    return Mode::Iv;
}

// The object is created on the first call and lasts until the program ends, so callers may keep
// the reference.
const RequestNaming& timecalcNaming() {
    static const TimecalcNaming naming;
    return naming;
}

// The error text is written only on failure; after a success it still holds whatever the caller
// had in it.
bool checkRequest(const tarn_tools::TimecalcArgs& args, const RequestNaming& naming, std::string& error) {
    if (auto e = Checker(args, naming).run()) {
        error = *e;
        return false;
    }
    return true;
}

bool checkRequest(const tarn_tools::TimecalcArgs& args, std::string& error) {
    return checkRequest(args, timecalcNaming(), error);
}

}  // namespace tarn_request
