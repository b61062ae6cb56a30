// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Pieces of qdvtool's JSON output.

// TEXT as a JSON string: quotes, backslashes and control characters escaped
// as JSON has them; bytes that are not UTF-8 (a file name may hold any) become
// U+FFFD, so that the output stays valid JSON.
std::string jsonString(const std::string &text);

// VALUE with DECIMALS digits after the point; null when it is no finite number
// (JSON has no nan nor inf).
std::string jsonNumber(double value, int decimals);
