#include "app/superficie.h"

namespace quinzola {

// Windows keeps its window made when it is shown, as before.
std::jthread antecipar_superficie(QWidget&) {
    return {};
}

} // namespace quinzola
