#include "app/superficie.h"

#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace quinzola;

namespace {

const QSize TAMANHO{850, 850};

#ifndef _WIN32
// How many pages of the surface's pixels are not in memory yet.
long paginas_fora_da_memoria(QWidget& janela) {
    const auto* imagem = static_cast<const QImage*>(janela.backingStore()->paintDevice());
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto primeiro = reinterpret_cast<std::uintptr_t>(imagem->constBits());
    const std::uintptr_t inicio = primeiro & ~(pagina - 1);
    const std::size_t bytes = primeiro + static_cast<std::size_t>(imagem->sizeInBytes()) - inicio;
    std::vector<unsigned char> presentes((bytes + pagina - 1) / pagina);
    if (mincore(reinterpret_cast<void*>(inicio), bytes, presentes.data()) != 0) {
        return -1;
    }
    long fora = 0;
    for (const unsigned char presente : presentes) {
        fora += (presente & 1) == 0 ? 1 : 0;
    }
    return fora;
}
#endif

} // namespace

// A window's surface made before its controls and mapped in on a second core.
class TesteSuperficie : public QObject {
    Q_OBJECT

private slots:
    void feita_antes_dos_controles();
};

void TesteSuperficie::feita_antes_dos_controles() {
    QWidget janela;
    janela.resize(TAMANHO);
    std::jthread preparo = antecipar_superficie(janela);
#ifdef _WIN32
    // Windows makes its window when it is shown, as before.
    QVERIFY(!preparo.joinable());
    QVERIFY(!janela.testAttribute(Qt::WA_WState_Created));
#else
    QVERIFY(preparo.joinable());
    // The native window and a surface of the size the first paint asks for, so that paint finds
    // this one instead of making another.
    QVERIFY(janela.testAttribute(Qt::WA_WState_Created));
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.backingStore()->size(), TAMANHO);
    preparo.join();
    // Every page of its pixels is already mapped in: the first paint takes no fault on them.
    QCOMPARE(paginas_fora_da_memoria(janela), 0L);
#endif
}

QTEST_MAIN(TesteSuperficie)
#include "tst_superficie.moc"
