// Whether anything the process shows can be seen, as its display driver last said, and a wait
// that lasts while nothing can. A kernel's sleep ends with WaitWhileUnseen, so that the cycler's
// ticks stop while no picture of them could be seen: nothing wakes fifty times a second for a
// minimized, covered or withdrawn window. The ring stands still meanwhile, as it does while a
// drawing pass holds the lock (its ticks are not made up afterwards): it shows again at the
// rotation it stood at, and turns at once, the sleep that was due having been served.
//
// Any thread. A kernel that cannot block a thread (a cooperative one) asks Unseen() instead and
// waits in its own way.
#pragma once

namespace platform::common {

// Drivers: nothing the process shows can be seen (true), or something can (false). Starts false.
void SetUnseen(bool unseen);
bool Unseen();
// Returns at once while something can be seen; else when something can again.
void WaitWhileUnseen();

}  // namespace platform::common
