// What the layer's wait on the user-interface thread is measured against: the window system's own
// loop waiting bare, as a program of Qt alone would. The layer's Qt is private, so the benchmark
// reaches it only through this call.
#pragma once

namespace kel::qt
{

// Runs Qt's loop on the user-interface thread until a precise timer of `ms` milliseconds fires,
// handling whatever else comes meanwhile; nothing of the layer runs. StartUi first.
void WaitInBareLoop(int ms);

} // namespace kel::qt
