// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qdv::platform {

// Whether another copy of the program runs for this user. The first call claims
// this copy's own slot, so that copies started later see it.
bool anotherInstanceRunning();

} // namespace qdv::platform
