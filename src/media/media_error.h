// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace media {

// Any failure of the engine: a file that cannot be opened, a call that needs
// a clip with none open. what() is one line, fit to show to a user.
class MediaError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace media
