#pragma once

// What every failure text of the download must be: Portuguese, with something the player can do.

#include <QRegularExpression>
#include <QString>

// The first word of English prose in `mensagem` (a library's own text: "Connection reset by
// peer", "SSL certificate problem", "transfer closed with 10 bytes remaining to read"); empty
// when there is none.
inline QString prosa_inglesa(const QString& mensagem) {
    static const QRegularExpression ingles(
        QStringLiteral("\\b(the|of|to|and|by|with|for|is|was|not|could|couldn|unable|failed|"
                       "failure|error|connection|connect|reset|peer|certificate|problem|"
                       "transfer|closed|remaining|read|recv|send|receive|timed|timeout|out|"
                       "resolve|host|ssl|tls|openssl|schannel|handshake|verify|verification|"
                       "expired|invalid|unknown|refused|denied|server|response|request|tunnel|"
                       "proxy authentication|required|operation|empty|reply|too|many|internal)"
                       "\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ingles.match(mensagem);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The first word of jargon in `mensagem` that a player cannot act on (how a certificate chain is
// built); empty when there is none.
inline QString jargao(const QString& mensagem) {
    static const QRegularExpression termos(
        QStringLiteral("\\b(intermediári[oa]|emissor|autoridade certificadora|cadeia|obtido|"
                       "obtê-lo|AIA|caIssuers|TLS|SSL|CONNECT|HTTP)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = termos.match(mensagem);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Whether `mensagem` tells the player what to try.
inline bool diz_o_que_fazer(const QString& mensagem) {
    static const QRegularExpression remedio(
        QStringLiteral("tente|verifique|acerte|fale com|feche|reinstale|use outra|use uma|peça|"
                       "confira|atualize|aponte"),
        QRegularExpression::CaseInsensitiveOption);
    return remedio.match(mensagem).hasMatch();
}
