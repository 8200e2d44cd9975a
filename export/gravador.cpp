#include "export/gravador.h"

#include "export/exportar.h"

namespace quinzola {

namespace {

class GravadorDireto : public Gravador {
public:
    void salvar_xlsx(const std::filesystem::path& destino,
                     const std::vector<std::vector<int>>& jogos) override {
        quinzola::salvar_xlsx(destino, jogos);
    }
    void salvar_lista_pdf(const std::filesystem::path& destino,
                          const std::vector<std::vector<int>>& jogos) override {
        quinzola::salvar_lista_pdf(destino, jogos);
    }
};

} // namespace

std::unique_ptr<Gravador> gravador_direto() {
    return std::make_unique<GravadorDireto>();
}

} // namespace quinzola
