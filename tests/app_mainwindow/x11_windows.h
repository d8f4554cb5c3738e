// The windows of a process on the X display of DISPLAY, seen and closed as a window manager
// would. Kept apart from Qt's headers, which Xlib's macros break.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Whether the display can be reached at all.
bool HasXDisplay();
// The shown top-level windows of process `pid`: without a window manager they are the root's
// own children, and Qt names its process on each.
std::vector<std::uint64_t> ShownWindowsOf(std::int64_t pid);
// Asks each window to close, as a window manager's close button does, and sends it at once.
void AskToClose(const std::vector<std::uint64_t>& windows);

}  // namespace testsupport
