#pragma once

#include <thread>

class QApplication;

namespace quinzola {

// The process's start-up, all of it but the window: what runs on another core while Qt and the
// window are set up, the process's memory settings, Qt's own texts in Portuguese and the
// application's look. Made first in main, told when the application exists, and kept until main
// returns. Each thread it starts has ended by the window's first text (see partida.cpp), so a
// close never waits for one.
class Partida {
public:
    // Starts what can run while Qt connects to the display.
    Partida();
    ~Partida();
    Partida(const Partida&) = delete;
    Partida& operator=(const Partida&) = delete;

    // With the application made, before the window.
    void preparar(QApplication& app);

private:
    std::jthread fontes_;
    std::jthread barramento_;
};

} // namespace quinzola
