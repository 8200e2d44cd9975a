#pragma once

// An HTTP proxy on 127.0.0.1 for tests, as a company's would be: it takes CONNECT and tunnels
// the bytes both ways, or answers with a refusal. Run by the event loop of the thread that owns
// it; plain Qt, so it serves on every platform.

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

class ProxyLocal {
public:
    enum class Modo {
        TUNEL,
        // 407 with the schemes in `esquemas_autenticacao`, for every request.
        PEDE_SENHA,
        // 403 to every CONNECT.
        RECUSA,
        // Takes the connection and never answers.
        CALADO,
    };

    explicit ProxyLocal(Modo modo = Modo::TUNEL) : modo_(modo) {}
    ~ProxyLocal();

    bool ouvir();
    quint16 porta() const { return servidor_.serverPort(); }
    // "http://127.0.0.1:<porta>"
    QByteArray url() const;

    // The request lines it got ("CONNECT 127.0.0.1:4433 HTTP/1.1"), in order.
    const QList<QByteArray>& pedidos() const { return pedidos_; }
    // Every Proxy-Authorization header it got, scheme and all.
    const QList<QByteArray>& autorizacoes() const { return autorizacoes_; }
    void esquemas_autenticacao(QList<QByteArray> esquemas) { esquemas_ = std::move(esquemas); }
    // Close the next `tuneis` tunnels once `bytes` of the server's side have gone through, as a
    // proxy that drops a connection does.
    void cortar_tuneis(int tuneis, qsizetype bytes) {
        tuneis_a_cortar_ = tuneis;
        corte_ = bytes;
    }

private:
    void aceitar();
    void ler(QTcpSocket* cliente);

    Modo modo_;
    QTcpServer servidor_;
    QList<QByteArray> pedidos_;
    QList<QByteArray> autorizacoes_;
    QList<QByteArray> esquemas_{"Basic realm=\"rede\""};
    int tuneis_a_cortar_ = 0;
    qsizetype corte_ = 0;
};
