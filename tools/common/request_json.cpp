/*
 * Parses the text and hands each member to TimecalcArgs::set as a list of integers, a bare number
 * becoming a list of one. Members are applied one at a time, so those set before a failure stay
 * set in `args`.
 */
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

}  // namespace tarn_tools
