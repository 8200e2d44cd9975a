#include "proxy_local.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

ProxyLocal::~ProxyLocal() {
    servidor_.close();
}

bool ProxyLocal::ouvir() {
    QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] { aceitar(); });
    return servidor_.listen(QHostAddress::LocalHost, 0);
}

QByteArray ProxyLocal::url() const {
    return "http://127.0.0.1:" + QByteArray::number(porta());
}

void ProxyLocal::aceitar() {
    while (QTcpSocket* cliente = servidor_.nextPendingConnection()) {
        cliente->setParent(&servidor_);
        QObject::connect(cliente, &QTcpSocket::readyRead, cliente,
                         [this, cliente] { ler(cliente); });
        QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
    }
}

void ProxyLocal::ler(QTcpSocket* cliente) {
    QByteArray recebido = cliente->property("recebido").toByteArray() + cliente->readAll();
    const qsizetype fim = recebido.indexOf("\r\n\r\n");
    if (fim < 0) {
        cliente->setProperty("recebido", recebido);
        return;
    }
    cliente->setProperty("recebido", QByteArray());
    const QList<QByteArray> linhas = recebido.left(fim).split('\n');
    const QByteArray pedido = linhas.value(0).trimmed();
    pedidos_.append(pedido);
    for (const QByteArray& l : linhas) {
        if (l.toLower().startsWith("proxy-authorization:")) {
            autorizacoes_.append(l.mid(20).trimmed());
        }
    }
    const QList<QByteArray> partes = pedido.split(' ');
    if (modo_ == Modo::CALADO) {
        return;
    }
    if (modo_ == Modo::PEDE_SENHA) {
        QByteArray r = "HTTP/1.1 407 Proxy Authentication Required\r\n";
        for (const QByteArray& e : esquemas_) {
            r += "Proxy-Authenticate: " + e + "\r\n";
        }
        // Kept open, as a real proxy keeps it for the client's next step.
        cliente->write(r + "Content-Length: 0\r\n\r\n");
        return;
    }
    if (modo_ == Modo::RECUSA || partes.value(0) != "CONNECT") {
        cliente->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        cliente->disconnectFromHost();
        return;
    }
    const QByteArray destino = partes.value(1);
    const qsizetype dois_pontos = destino.lastIndexOf(':');
    auto* alvo = new QTcpSocket(cliente);
    QObject::disconnect(cliente, &QTcpSocket::readyRead, nullptr, nullptr);
    QPointer<QTcpSocket> c(cliente);
    // Of the server's bytes, how many more this tunnel carries before it is closed; -1: all.
    auto restam = std::make_shared<qsizetype>(-1);
    if (tuneis_a_cortar_ > 0) {
        --tuneis_a_cortar_;
        *restam = corte_;
    }
    QObject::connect(
        alvo, &QTcpSocket::connected, cliente,
        [c, alvo, restam, dono = static_cast<QObject*>(cliente), resto = recebido.mid(fim + 4)] {
            c->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!resto.isEmpty()) {
                alvo->write(resto);
            }
            QObject::connect(c, &QTcpSocket::readyRead, alvo,
                             [c, alvo] { alvo->write(c->readAll()); });
            QObject::connect(alvo, &QTcpSocket::readyRead, c, [c, alvo, restam] {
                QByteArray dados = alvo->readAll();
                if (*restam < 0) {
                    c->write(dados);
                    return;
                }
                c->write(dados.left(*restam));
                *restam -= std::min(*restam, dados.size());
                if (*restam == 0) {
                    alvo->abort();
                    c->disconnectFromHost();
                }
            });
            QObject::connect(alvo, &QTcpSocket::disconnected, c, [c] {
                if (c) {
                    c->disconnectFromHost();
                }
            });
            // The client's side may be going away (a socket says it is disconnected from its
            // own destructor): the other side stops talking to it before it is closed, or its
            // own "disconnected" would reach a half-destroyed client.
            QObject::connect(c, &QTcpSocket::disconnected, alvo, [alvo, dono] {
                alvo->disconnect(dono);
                alvo->disconnectFromHost();
            });
        });
    QObject::connect(alvo, &QTcpSocket::errorOccurred, cliente,
                     [c, alvo](QAbstractSocket::SocketError) {
                         if (alvo->state() != QAbstractSocket::ConnectedState && c) {
                             c->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                             c->disconnectFromHost();
                         }
                     });
    alvo->connectToHost(QString::fromLatin1(destino.left(dois_pontos)),
                        destino.mid(dois_pontos + 1).toUShort());
}
