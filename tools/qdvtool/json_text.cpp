// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

// Turns text and numbers into JSON tokens; without the replace handler, dump() would throw on text
// that is not UTF-8.
std::string jsonString(const std::string &text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "null";
    char text[64];
    // jsonNumber(2.5, 3) gives 2.500.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
