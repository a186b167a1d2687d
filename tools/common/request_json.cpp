#include "common/request_json.hpp"

#include <nlohmann/json.hpp>

namespace tarn_tools {

bool readRequestJson(const std::string& text, TimecalcArgs& args, std::string& error) {
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            error = "a request is a JSON object of parameter names";
            return false;
        }
        for (const auto& [name, value] : j.items()) {
            std::vector<int64_t> values;
            if (value.is_array())
                for (const auto& x : value) values.push_back(x.get<int64_t>());
            else
                values.push_back(value.get<int64_t>());
            if (!args.set(name, values)) {
                error = "unknown parameter or wrong number of values: " + name;
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

tarn::RawArguments rawArguments(const TimecalcArgs& a) {
    return tarn::RawArguments{
        a.windowMode,    a.lcgIvMode,       a.patternMode,    a.shuffleMode,     a.inheritanceMode,
        a.ivPidMode,     a.keySearch,       a.dateRange.data(), a.advanceMin,    a.advanceMax,
        a.ivFrameMin,    a.ivFrameMax,      a.timeRange.data(), a.keyRules.data(), a.prefixKind,
        a.prefixBase,    a.prefixWords.data(), a.word5High,   a.timer0Min,       a.timer0Max,
        a.minTimer0Hits, a.messageWord7,    a.messageWord6,   a.noPmBit,         a.ivBounds.data(),
        a.hiddenPowerType, a.hiddenPowerMin, a.ivOrderShifted, a.natureOffset,    a.natureWanted,
        a.lcgPidKind,    a.lcgIdA,          a.lcgIdB,         a.percentBand,     a.thresholdClass,
        a.groupMask,     a.wantedDraws.data(), a.runLength,   a.patternVariant,  a.parentIvs.data(),
        a.natureRule,    a.abilitySlot,     a.genderClass,    a.inheritanceVariant, a.idA,
        a.idB,           a.pidRule,         a.pidNature,      a.topBitRule};
}

}  // namespace tarn_tools
