#pragma once

// The two writers of exportar.h behind an interface, so the window can be given them opened
// from a module (Debian: libxlsxwriter, libharu and the workbook reader are then mapped at the
// first save, not before the window shows) or linked (Windows, tests).

#include <filesystem>
#include <memory>
#include <vector>

namespace quinzola {

class Gravador {
public:
    virtual ~Gravador() = default;
    // As salvar_xlsx and salvar_lista_pdf: ErroGravacao on failure, no partial file left.
    virtual void salvar_xlsx(const std::filesystem::path& destino,
                             const std::vector<std::vector<int>>& jogos) = 0;
    virtual void salvar_lista_pdf(const std::filesystem::path& destino,
                                  const std::vector<std::vector<int>>& jogos) = 0;
};

// The writers of this library, called directly.
std::unique_ptr<Gravador> gravador_direto();

} // namespace quinzola
