// Stands in for the results service on this machine, over TLS, for a program under test that
// cannot be told another address: it answers every GET with a workbook in the official shape.
//
// Usage: servidor_substituto CERTIFICADO.pem CHAVE.pem PORTA NUM_SORTEIOS
// Listens on 127.0.0.1:PORTA, prints "pronto" once it does, then "TLS <n>" as each handshake
// begins and one line per request: "GET <path> -> 200 <bytes>". Runs until killed.

#include "servidor_local.h"

#include <planilhas_teste.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int falhar(const char* motivo) {
    std::fprintf(stderr, "servidor_substituto: %s\n", motivo);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        return falhar("uso: servidor_substituto CERTIFICADO.pem CHAVE.pem PORTA NUM_SORTEIOS");
    }
    const QSslCertificate certificado(ler(args[1]), QSsl::Pem);
    const QSslKey chave(ler(args[2]), QSsl::Ec, QSsl::Pem);
    bool porta_ok = false;
    bool num_ok = false;
    const uint porta = args[3].toUInt(&porta_ok);
    const uint num_sorteios = args[4].toUInt(&num_ok);
    if (certificado.isNull() || chave.isNull()) {
        return falhar("certificado ou chave ilegível (chave EC em PEM esperada)");
    }
    if (!porta_ok || porta > 65535 || !num_ok || num_sorteios == 0) {
        return falhar("porta ou número de sorteios inválido");
    }

    const std::string planilha = quinzola::teste::planilha_oficial(num_sorteios);
    const QByteArray corpo(planilha.data(), static_cast<qsizetype>(planilha.size()));

    ServidorLocal servidor(ouvinte_tls(certificado, chave));
    servidor.responder([&](const Pedido& pedido) {
        Resposta r;
        if (pedido.metodo == "GET") {
            r.bytes = resposta_http(
                200, corpo,
                {"Content-Type: "
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"});
            std::printf("GET %s -> 200 %lld\n", pedido.caminho.constData(),
                        static_cast<long long>(corpo.size()));
        } else {
            r.bytes = resposta_http(405, {});
            std::printf("%s %s -> 405\n", pedido.metodo.constData(), pedido.caminho.constData());
        }
        std::fflush(stdout);
        return r;
    });
    if (!servidor.ouvir(static_cast<quint16>(porta))) {
        return falhar("não foi possível ouvir na porta pedida");
    }
    std::printf("pronto %u\n", static_cast<unsigned>(servidor.porta()));
    std::fflush(stdout);
    // A client that refuses the certificate after the handshake sends nothing; the handshake
    // is still seen here.
    int apertos = 0;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (; apertos < servidor.apertos(); ++apertos) {
            std::printf("TLS %d\n", apertos + 1);
        }
        std::fflush(stdout);
    });
    vigia.start(50);
    return app.exec();
}
