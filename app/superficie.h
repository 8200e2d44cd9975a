#pragma once

#include <thread>

class QWidget;

namespace quinzola {

// Makes a top-level window's native window and drawing surface now, before its controls, and has
// the surface's memory mapped in on a thread of its own while they are made: a fresh surface of
// the window's size is some 700 page faults, which the first paint would otherwise take one by
// one before the first frame reaches the screen. Nothing is drawn or changed by it. The thread
// is returned to be kept until the window goes (it ends in a few milliseconds). On Windows nothing
// is made early and no thread is started.
std::jthread antecipar_superficie(QWidget& janela);

} // namespace quinzola
