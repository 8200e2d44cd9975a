#include "app/superficie.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace quinzola {

std::jthread antecipar_superficie(QWidget& janela) {
    // The native window first: a window's surface exists only once it has one.
    janela.winId();
    QBackingStore* superficie = janela.backingStore();
    if (superficie == nullptr) {
        return {};
    }
    // The size the first paint asks for, so the surface it finds is this one.
    superficie->resize(janela.size());
    QPaintDevice* dispositivo = superficie->paintDevice();
    if (dispositivo == nullptr || dispositivo->devType() != QInternal::Image) {
        return {};
    }
    const auto* imagem = static_cast<const QImage*>(dispositivo);
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto primeiro = reinterpret_cast<std::uintptr_t>(imagem->constBits());
    const std::uintptr_t inicio = primeiro & ~(pagina - 1);
    const std::uintptr_t fim = primeiro + static_cast<std::uintptr_t>(imagem->sizeInBytes());
    try {
        return std::jthread([inicio, tamanho = fim - inicio] {
            // Faults the pages in as a write would, without touching what they hold. A kernel
            // older than 5.14 refuses the advice, and the first paint maps them as before.
            madvise(reinterpret_cast<void*>(inicio), tamanho, MADV_POPULATE_WRITE);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the first paint maps the pages itself.
        return {};
    }
}

} // namespace quinzola
