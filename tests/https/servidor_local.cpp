#include "servidor_local.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#ifdef _WIN32
#include <winsock2.h>
using Descritor = SOCKET;
#else
#include <sys/socket.h>
using Descritor = int;
#endif

namespace {

// An abortive close: with a zero linger the system sends RST instead of FIN.
void derrubar(QTcpSocket* socket) {
    const auto descritor = socket->socketDescriptor();
    if (descritor != -1) {
        linger l{};
        l.l_onoff = 1;
        l.l_linger = 0;
        setsockopt(static_cast<Descritor>(descritor), SOL_SOCKET, SO_LINGER,
                   reinterpret_cast<const char*>(&l), sizeof l);
    }
    socket->abort();
}

} // namespace

ServidorLocal::ServidorLocal(std::unique_ptr<QTcpServer> servidor)
    : servidor_(servidor ? std::move(servidor) : std::make_unique<QTcpServer>()) {
    // A QSslServer queues a socket only after its handshake, and says so with the second signal.
    QObject::connect(servidor_.get(), &QTcpServer::newConnection, servidor_.get(),
                     [this] { aceitar(); });
    QObject::connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, servidor_.get(),
                     [this] { aceitar(); });
    if (auto* ssl = qobject_cast<QSslServer*>(servidor_.get())) {
        QObject::connect(ssl, &QSslServer::startedEncryptionHandshake, ssl,
                         [this](QSslSocket* socket) {
                             if (++apertos_ <= derrubar_apertos_) {
                                 derrubar(socket);
                             }
                         });
    }
}

ServidorLocal::~ServidorLocal() {
    servidor_->close();
    for (QTcpSocket* s : recebido_.keys()) {
        s->abort();
    }
}

std::unique_ptr<QTcpServer> ouvinte_tls(const QSslCertificate& certificado, const QSslKey& chave) {
    auto ssl = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificado);
    config.setPrivateKey(chave);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(config);
    return ssl;
}

bool ServidorLocal::ouvir(quint16 porta) {
    return servidor_->listen(QHostAddress::LocalHost, porta);
}

QByteArray ServidorLocal::url(const QByteArray& caminho, const QByteArray& esquema,
                              const QByteArray& host) const {
    return esquema + "://" + host + ":" + QByteArray::number(porta()) + caminho;
}

void ServidorLocal::aceitar() {
    while (QTcpSocket* socket = servidor_->nextPendingConnection()) {
        ++conexoes_;
        recebido_.insert(socket, {});
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { ler(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            recebido_.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) {
            ler(socket);
        }
    }
}

void ServidorLocal::ler(QTcpSocket* socket) {
    auto it = recebido_.find(socket);
    if (it == recebido_.end()) {
        return;
    }
    it->append(socket->readAll());
    const qsizetype fim = it->indexOf("\r\n\r\n");
    if (fim < 0) {
        return;
    }
    // One request per connection: every answer closes or goes silent.
    const QList<QByteArray> linhas = it->left(fim).split('\n');
    recebido_.erase(it);
    recebido_.insert(socket, {});
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);

    Pedido pedido;
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    pedido.metodo = primeira.value(0);
    pedido.caminho = primeira.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dois_pontos = linhas[i].indexOf(':');
        if (dois_pontos > 0) {
            pedido.cabecalhos.insert(linhas[i].left(dois_pontos).trimmed().toLower(),
                                     linhas[i].mid(dois_pontos + 1).trimmed());
        }
    }
    pedidos_.append(pedido);

    const Resposta resposta = responder_ ? responder_(pedido) : Resposta{};
    if (resposta.atraso_ms > 0) {
        QTimer::singleShot(resposta.atraso_ms, socket,
                           [this, socket, resposta] { enviar(socket, resposta); });
        return;
    }
    enviar(socket, resposta);
}

void ServidorLocal::enviar(QTcpSocket* socket, const Resposta& resposta) {
    if (resposta.cortar) {
        recebido_.remove(socket);
        socket->write(resposta.bytes);
        // Once the client has had time to read them; a TLS socket's abort sends no alert.
        QTimer::singleShot(100, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        return;
    }
    if (resposta.derrubar && !resposta.bytes.isEmpty()) {
        // The part of the answer first; the reset once the client has had time to read it, so
        // that the reset comes in the middle of the answer.
        recebido_.remove(socket);
        socket->write(resposta.bytes);
        QTimer::singleShot(100, socket, [socket] {
            derrubar(socket);
            socket->deleteLater();
        });
        return;
    }
    if (resposta.derrubar) {
        recebido_.remove(socket);
        derrubar(socket);
        socket->deleteLater();
        return;
    }
    if (!resposta.bytes.isEmpty()) {
        socket->write(resposta.bytes);
    }
    if (resposta.fechar) {
        socket->disconnectFromHost();
    }
}

QByteArray resposta_http(int status, const QByteArray& corpo, const QList<QByteArray>& cabecalhos,
                         bool com_tamanho) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") +
                   "\r\nConnection: close\r\n";
    if (com_tamanho) {
        r += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    }
    for (const QByteArray& c : cabecalhos) {
        r += c + "\r\n";
    }
    return r + "\r\n" + corpo;
}

QByteArray resposta_em_pedacos(const QByteArray& corpo, bool terminar) {
    QByteArray r = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
    constexpr qsizetype PEDACO = 1000;
    for (qsizetype i = 0; i < corpo.size(); i += PEDACO) {
        const QByteArray parte = corpo.mid(i, PEDACO);
        r += QByteArray::number(parte.size(), 16) + "\r\n" + parte + "\r\n";
    }
    if (terminar) {
        r += "0\r\n\r\n";
    }
    return r;
}

QByteArray redirecionamento(const QByteArray& destino, int status) {
    return resposta_http(status, {}, {"Location: " + destino});
}
