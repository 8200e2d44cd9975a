#include "common/erro.h"
#include "common/texto.h"

#include <QTest>

#include <string>

using namespace quinzola;

namespace {

// Counted by hand, independently of the cutter: every text below is valid UTF-8.
std::size_t caracteres_validos(const std::string& texto) {
    std::size_t n = 0;
    for (const char c : texto) {
        n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return n;
}

} // namespace

class TstTexto : public QObject {
    Q_OBJECT

private slots:
    void trecho_data() {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("curto fica") << QByteArray("abc") << 5 << QByteArray("abc");
        QTest::newRow("no limite fica") << QByteArray("abcde") << 5 << QByteArray("abcde");
        QTest::newRow("um a mais corta") << QByteArray("abcdef") << 5 << QByteArray("abcd…");
        QTest::newRow("acentos contam um") << QByteArray("ação") << 4 << QByteArray("ação");
        QTest::newRow("acento não se parte") << QByteArray("çççççç") << 3 << QByteArray("çç…");
        QTest::newRow("emoji inteiro") << QByteArray("🍀🍀🍀") << 2 << QByteArray("🍀…");
        QTest::newRow("controle vira branco")
            << QByteArray("a\nb\tc\x7f") << 10 << QByteArray("a b c ");
        QTest::newRow("byte inválido vira U+FFFD") << QByteArray("a\xff"
                                                                 "b")
                                                   << 10
                                                   << QByteArray("a\xEF\xBF\xBD"
                                                                 "b");
        QTest::newRow("sequência truncada")
            << QByteArray("a\xC3") << 10 << QByteArray("a\xEF\xBF\xBD");
        QTest::newRow("forma longa recusada")
            << QByteArray("\xC0\xAF") << 10 << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("substituto UTF-16 recusado")
            << QByteArray("\xED\xA0\x80") << 10
            << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("limite zero") << QByteArray("abc") << 0 << QByteArray("");
        QTest::newRow("vazio") << QByteArray("") << 3 << QByteArray("");
    }

    void trecho() {
        QFETCH(QByteArray, texto);
        QFETCH(int, maximo);
        QFETCH(QByteArray, esperado);
        const std::string saida =
            quinzola::trecho(texto.toStdString(), static_cast<std::size_t>(maximo));
        QCOMPARE(QByteArray::fromStdString(saida), esperado);
    }

    void trecho_no_meio_data() {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("curto fica") << QByteArray("/tmp/a.pdf") << 20 << QByteArray("/tmp/a.pdf");
        QTest::newRow("do tamanho do limite fica")
            << QByteArray("abcdef") << 6 << QByteArray("abcdef");
        // Characters are counted, not bytes: ten bytes, eight characters.
        QTest::newRow("acentos no limite ficam")
            << QByteArray("ação.pdf") << 8 << QByteArray("ação.pdf");
        QTest::newRow("começo e fim") << QByteArray("/home/joão/Documentos/jogos.xlsx") << 15
                                      << QByteArray("/home/j…os.xlsx");
        QTest::newRow("ímpar: o começo leva o a mais")
            << QByteArray("abcdefghij") << 6 << QByteArray("abc…ij");
        QTest::newRow("dois: só o começo") << QByteArray("abcdef") << 2 << QByteArray("a…");
        QTest::newRow("um: só a marca") << QByteArray("abcdef") << 1 << QByteArray("…");
        QTest::newRow("fim com acentos")
            << QByteArray("xxxxxxxxxxÇÃO") << 7 << QByteArray("xxx…ÇÃO");
        QTest::newRow("byte inválido no fim")
            << QByteArray("abcdefgh\xff") << 5 << QByteArray("ab…h\xEF\xBF\xBD");
    }

    void trecho_no_meio() {
        QFETCH(QByteArray, texto);
        QFETCH(int, maximo);
        QFETCH(QByteArray, esperado);
        const std::string saida =
            quinzola::trecho_no_meio(texto.toStdString(), static_cast<std::size_t>(maximo));
        QCOMPARE(QByteArray::fromStdString(saida), esperado);
    }

    void contar_caracteres() {
        QCOMPARE(quinzola::contar_caracteres(""), std::size_t{0});
        QCOMPARE(quinzola::contar_caracteres("Ações 🍀"), std::size_t{7});
        // A stray byte is one character, as the cutter shows it.
        QCOMPARE(quinzola::contar_caracteres("a\xff"
                                             "b"),
                 std::size_t{3});
    }

    // Whatever an area puts in it, the player reads at most the box's length.
    void erro_cabe_na_caixa() {
        const std::string longa(5000, 'x');
        const std::string acentuada = [] {
            std::string s;
            for (int i = 0; i < 1000; ++i) {
                s += "ã";
            }
            return s;
        }();
        for (const std::string& mensagem : {longa, acentuada}) {
            const Erro erro(mensagem);
            const std::string lida = erro.what();
            QCOMPARE(caracteres_validos(lida), MAX_MENSAGEM);
            QVERIFY(lida.ends_with("…"));
            QVERIFY(caracteres_validos(std::string("Erro ao salvar: ") + lida) <= MAX_CAIXA);
        }
        const Erro curta("sem rede");
        QCOMPARE(std::string(curta.what()), std::string("sem rede"));
    }
};

QTEST_APPLESS_MAIN(TstTexto)
#include "tst_texto.moc"
