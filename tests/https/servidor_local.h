#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

struct Pedido {
    QByteArray metodo;
    QByteArray caminho;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> cabecalhos;
};

struct Resposta {
    // Raw bytes sent as they are: status line, headers and body, whole or cut short.
    QByteArray bytes;
    // Close after sending; otherwise the connection stays open and silent.
    bool fechar = true;
    // Reset the connection (RST) instead of answering, or, with bytes, once they are sent.
    bool derrubar = false;
    // Close the connection once the bytes are sent, without TLS's closing alert, as a server
    // that dies does; plain HTTP cannot tell this from fechar.
    bool cortar = false;
    // Answer only after this long.
    int atraso_ms = 0;
};

// A raw HTTP/1.1 server on 127.0.0.1 for tests, run by the event loop of the thread that owns
// it. Give it a QSslServer already set up to serve TLS.
class ServidorLocal {
public:
    using Responder = std::function<Resposta(const Pedido&)>;

    explicit ServidorLocal(std::unique_ptr<QTcpServer> servidor = nullptr);
    ~ServidorLocal();

    // On 127.0.0.1; port 0 takes any free one.
    bool ouvir(quint16 porta = 0);
    quint16 porta() const { return servidor_->serverPort(); }
    // "<esquema>://<host>:<porta><caminho>"
    QByteArray url(const QByteArray& caminho = "/", const QByteArray& esquema = "http",
                   const QByteArray& host = "127.0.0.1") const;

    void responder(Responder r) { responder_ = std::move(r); }
    const QList<Pedido>& pedidos() const { return pedidos_; }
    int conexoes() const { return conexoes_; }
    // TLS handshakes begun, failed ones included; 0 for a plain server.
    int apertos() const { return apertos_; }
    // Reset the connection as the first `n` TLS handshakes begin.
    void derrubar_apertos(int n) { derrubar_apertos_ = n; }

private:
    void aceitar();
    void ler(QTcpSocket* socket);
    void enviar(QTcpSocket* socket, const Resposta& resposta);

    std::unique_ptr<QTcpServer> servidor_;
    Responder responder_;
    QList<Pedido> pedidos_;
    QHash<QTcpSocket*, QByteArray> recebido_;
    int conexoes_ = 0;
    int apertos_ = 0;
    int derrubar_apertos_ = 0;
};

// A TLS listener for ServidorLocal that sends its certificate alone, without any chain, and
// asks nothing of its clients.
std::unique_ptr<QTcpServer> ouvinte_tls(const QSslCertificate& certificado, const QSslKey& chave);

// Builders of raw responses.
QByteArray resposta_http(int status, const QByteArray& corpo,
                         const QList<QByteArray>& cabecalhos = {}, bool com_tamanho = true);
QByteArray resposta_em_pedacos(const QByteArray& corpo, bool terminar = true);
QByteArray redirecionamento(const QByteArray& destino, int status = 302);
