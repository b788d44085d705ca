#pragma once
// Background work (writing the document) yields the processor to the window:
// on a machine with few cores a full-speed writer would take turns from the
// page and the main loop while a large save is written.
namespace ondaro::bridge {

// Lowers the calling thread's scheduling priority; false when the system
// refused (the thread then runs as before).
bool lower_this_threads_priority();

}  // namespace ondaro::bridge
