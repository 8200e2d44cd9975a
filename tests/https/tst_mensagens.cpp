// Every cause a load can end with, against the message the player reads.

#include "history/https/causa_falha.h"
#include "history/https/interno/mensagens.h"
#include "texto_do_jogador.h"

#include "common/texto.h"

#include <QSet>
#include <QtTest>

using namespace quinzola;

namespace {

DetalhesFalha detalhes(long codigo, const char* proxy = "", const char* agora = "",
                       const char* limite = "", const char* citacao = "") {
    DetalhesFalha d;
    d.codigo = codigo;
    d.proxy = proxy;
    d.agora = agora;
    d.limite = limite;
    d.citacao = citacao;
    return d;
}

struct Linha {
    const char* nome;
    CausaFalha causa;
    DetalhesFalha detalhes;
    // What the player must read, the remedy included.
    QStringList contem;
};

const QList<Linha>& tabela() {
    using C = CausaFalha;
    static const QList<Linha> linhas = {
        {"nome não encontrado",
         C::NOME_NAO_ENCONTRADO,
         detalhes(6),
         {"o servidor de resultados não foi encontrado na rede; verifique se a internet está "
          "funcionando e tente de novo (código 6)."}},
        {"sem conexão",
         C::SEM_CONEXAO,
         detalhes(7),
         {"não foi possível conectar ao servidor de resultados; verifique se a internet está "
          "funcionando e tente de novo (código 7)."}},
        {"sem resposta", C::SEM_RESPOSTA, detalhes(28), {"não respondeu a tempo", "(código 28)"}},
        {"conexão caiu",
         C::CONEXAO_CAIU,
         detalhes(56),
         {"a conexão com o servidor de resultados caiu antes de a resposta chegar por completo; "
          "verifique se a internet está funcionando e tente de novo (código 56)."}},
        {"resposta danificada",
         C::RESPOSTA_DANIFICADA,
         detalhes(8),
         {"resposta danificada", "tente mais tarde", "(código 8)"}},
        {"conexão segura",
         C::CONEXAO_SEGURA,
         detalhes(35),
         {"não foi possível estabelecer uma conexão segura com o servidor de resultados; tente de "
          "novo e, se o problema continuar, fale com o responsável pela rede (código 35)."}},
        {"certificado",
         C::CERTIFICADO,
         detalhes(60),
         {"o certificado de segurança do servidor de resultados não é confiável, e a carga foi "
          "interrompida para proteger você; use outra conexão ou fale com o responsável pela rede "
          "(código 60)."}},
        {"relógio",
         C::RELOGIO,
         detalhes(60, "", "16/12/2009 10:41"),
         {"a data ou a hora deste computador parece errada (ele marca 16/12/2009 10:41); acerte o "
          "relógio e tente de novo."}},
        {"sem intermediário",
         C::SEM_INTERMEDIARIO,
         detalhes(0, "", "", "", "o endereço indicado para completá-lo não respondeu a tempo"),
         {"o servidor de resultados enviou um certificado de segurança incompleto, e o endereço "
          "indicado para completá-lo não respondeu a tempo; tente mais tarde."}},
        {"certificados do sistema",
         C::CERTIFICADOS_DO_SISTEMA,
         detalhes(77),
         {"os certificados de segurança deste computador não puderam ser lidos; atualize o sistema "
          "e tente de novo (código 77)."}},
        {"proxy não encontrado",
         C::PROXY_NAO_ENCONTRADO,
         detalhes(5, "proxy.escola:8080"),
         {"o proxy proxy.escola:8080 não foi encontrado; confira as configurações de proxy do "
          "sistema ou fale com o responsável pela rede (código 5)."}},
        // An address with nothing after its credentials ("http://u:p@") names no host.
        {"proxy sem nome",
         C::PROXY_NAO_ENCONTRADO,
         detalhes(5, ""),
         {"o proxy não foi encontrado; confira as configurações de proxy do sistema ou fale com o "
          "responsável pela rede (código 5)."}},
        {"proxy fora do ar",
         C::PROXY_FORA_DO_AR,
         detalhes(7, "10.0.0.1:3128"),
         {"o proxy 10.0.0.1:3128 não atendeu; confira as configurações de proxy do sistema ou fale "
          "com o responsável pela rede (código 7)."}},
        {"proxy pede senha",
         C::PROXY_PEDE_SENHA,
         detalhes(407, "10.0.0.1:3128"),
         {"o proxy 10.0.0.1:3128 pediu usuário e senha, que o Quinzola não sabe informar; peça "
          "ajuda ao responsável pela rede ou use outra conexão."}},
        {"proxy recusou usuário e senha",
         C::PROXY_SENHA_RECUSADA,
         detalhes(407, "10.0.0.1:3128"),
         {"o proxy 10.0.0.1:3128 recusou o usuário e a senha que estão no endereço dele; "
          "confira-os nas configurações de proxy do sistema."}},
        {"proxy recusou",
         C::PROXY_RECUSOU,
         detalhes(403, "10.0.0.1:3128"),
         {"o proxy 10.0.0.1:3128 recusou a conexão com o servidor de resultados (status 403); fale "
          "com o responsável pela rede ou use outra conexão."}},
        {"acesso negado",
         C::ACESSO_NEGADO,
         detalhes(403),
         {"o servidor de resultados recusou o acesso (status 403). Ele costuma bloquear conexões "
          "de "
          "fora do Brasil: use uma conexão no Brasil ou tente mais tarde."}},
        {"planilha não encontrada",
         C::PLANILHA_NAO_ENCONTRADA,
         detalhes(404),
         {"a planilha de resultados não foi encontrada no servidor (status 404); tente mais "
          "tarde."}},
        {"indisponível",
         C::INDISPONIVEL,
         detalhes(503),
         {"o servidor de resultados está indisponível (status 503); tente mais tarde."}},
        {"status recusado",
         C::STATUS_RECUSADO,
         detalhes(401),
         {"o servidor de resultados respondeu com um erro (status 401); tente mais tarde."}},
        {"página",
         C::PAGINA,
         detalhes(0),
         {"o servidor de resultados enviou uma página da web em vez da planilha, talvez por estar "
          "em manutenção; tente mais tarde."}},
        {"vazia",
         C::VAZIA,
         detalhes(0),
         {"o servidor de resultados enviou uma resposta vazia em vez da planilha; tente mais "
          "tarde."}},
        {"não é planilha",
         C::NAO_PLANILHA,
         detalhes(0),
         {"o servidor de resultados enviou algo que não é uma planilha; tente mais tarde."}},
        {"planilha ilegível",
         C::PLANILHA_ILEGIVEL,
         detalhes(0, "", "", "", "os dados recebidos não são uma planilha válida (zip)"),
         {"os dados recebidos não são uma planilha válida (zip); tente mais tarde."}},
        {"grande demais",
         C::GRANDE_DEMAIS,
         detalhes(0, "", "", "50 MB"),
         {"a resposta do servidor de resultados é grande demais (mais de 50 MB); tente mais "
          "tarde."}},
        {"redirecionamentos",
         C::REDIRECIONAMENTOS,
         detalhes(0),
         {"o servidor de resultados redirecionou o pedido vezes demais; tente mais tarde."}},
        {"redirecionamento inseguro",
         C::REDIRECIONAMENTO_INSEGURO,
         detalhes(0),
         {"o servidor de resultados redirecionou o pedido para um endereço que não é seguro (não é "
          "https); tente mais tarde."}},
        {"endereço inseguro",
         C::URL_INSEGURA,
         detalhes(0),
         {"o endereço do servidor de resultados não é seguro (não é https); reinstale o "
          "Quinzola."}},
        {"endereço inválido",
         C::URL_INVALIDA,
         detalhes(0),
         {"o endereço do servidor de resultados é inválido; reinstale o Quinzola."}},
        {"só local",
         C::SO_LOCAL,
         detalhes(0),
         {"o modo de teste só aceita servidores locais; aponte o teste para um servidor deste "
          "computador."}},
        {"jogo desconhecido",
         C::JOGO_DESCONHECIDO,
         detalhes(0, "", "", "", "outra loteria"),
         {"jogo desconhecido: outra loteria; reinstale o Quinzola."}},
        {"sem memória",
         C::SEM_MEMORIA,
         detalhes(27),
         {"memória insuficiente para ler o histórico; feche outros programas e tente de novo."}},
        {"falha interna",
         C::FALHA_INTERNA,
         detalhes(43),
         {"falha interna ao baixar os resultados; tente de novo e, se o problema continuar, "
          "reinstale o Quinzola (código 43)."}},
        {"falha",
         C::FALHA,
         detalhes(99),
         {"não foi possível baixar os resultados; verifique se a internet está funcionando e tente "
          "de novo (código 99)."}},
    };
    return linhas;
}

} // namespace

class TesteMensagens : public QObject {
    Q_OBJECT

private slots:
    void cada_causa_data();
    void cada_causa();
    void toda_causa_na_tabela();
    void codigo_do_windows();
    void citacao_cortada();
    void motivo_da_cadeia();
    void tamanho_data();
    void tamanho();
    void recusa_do_curl();
};

void TesteMensagens::cada_causa_data() {
    QTest::addColumn<int>("linha");
    for (int i = 0; i < tabela().size(); ++i) {
        QTest::newRow(tabela()[i].nome) << i;
    }
}

void TesteMensagens::cada_causa() {
    QFETCH(int, linha);
    const Linha& l = tabela()[linha];
    const QString m = QString::fromStdString(mensagem(l.causa, l.detalhes));
    for (const QString& trecho_esperado : l.contem) {
        QVERIFY2(m.contains(trecho_esperado), qPrintable(m));
    }
    QVERIFY2(prosa_inglesa(m).isEmpty(), qPrintable(prosa_inglesa(m) + ": " + m));
    QVERIFY2(diz_o_que_fazer(m), qPrintable(m));
    QVERIFY2(static_cast<std::size_t>(m.size()) <= MAX_MENSAGEM, qPrintable(m));
    // A code only as the short form, once.
    QVERIFY2(m.count(QStringLiteral("código")) <= 1, qPrintable(m));
    QVERIFY2(jargao(m).isEmpty(), qPrintable(jargao(m) + ": " + m));
    // A sentence.
    QVERIFY2(m.endsWith('.') && !m.endsWith(".."), qPrintable(m));
}

// Every cause has its row: a new cause without a checked message fails here.
void TesteMensagens::toda_causa_na_tabela() {
    QSet<int> vistas;
    for (const Linha& l : tabela()) {
        vistas.insert(static_cast<int>(l.causa));
    }
    for (int c = 0; c <= static_cast<int>(CausaFalha::FALHA); ++c) {
        QVERIFY2(vistas.contains(c), qPrintable(QStringLiteral("causa %1 sem linha").arg(c)));
    }
}

void TesteMensagens::codigo_do_windows() {
    const QString m = QString::fromStdString(
        mensagem(CausaFalha::CERTIFICADO, static_cast<long>(static_cast<int>(0x800B0109u))));
    QVERIFY2(m.endsWith("(código 0x800b0109)."), qPrintable(m));
    QVERIFY2(!QString::fromStdString(mensagem(CausaFalha::CERTIFICADO, 0L)).contains("código"),
             "sem código, nada de código");
}

// A server's text quoted in a message never makes it longer than a box allows.
void TesteMensagens::citacao_cortada() {
    DetalhesFalha d;
    d.citacao = std::string(5000, 'z');
    d.proxy = std::string(5000, 'p');
    for (CausaFalha c : {CausaFalha::JOGO_DESCONHECIDO, CausaFalha::PROXY_PEDE_SENHA,
                         CausaFalha::SEM_INTERMEDIARIO, CausaFalha::PLANILHA_ILEGIVEL}) {
        const std::string m = mensagem(c, d);
        QVERIFY2(contar_caracteres(m) <= MAX_MENSAGEM, m.c_str());
        // The remedy is never what the cut takes.
        QVERIFY2(diz_o_que_fazer(QString::fromStdString(m)), m.c_str());
    }
    QVERIFY(QString::fromStdString(mensagem(CausaFalha::JOGO_DESCONHECIDO, d)).contains("zzz…"));
}

// Every reason an intermediate certificate could not be had says something of its own, with
// the code that goes with it.
void TesteMensagens::motivo_da_cadeia() {
    QSet<QString> vistas;
    for (int m = 0; m <= static_cast<int>(MotivoCadeia::NAO_COMPLETAVEL); ++m) {
        const QString texto =
            QString::fromStdString(msg_sem_intermediario(static_cast<MotivoCadeia>(m), 20));
        QVERIFY2(!vistas.contains(texto), qPrintable(texto));
        vistas.insert(texto);
        QVERIFY2(prosa_inglesa(texto).isEmpty(), qPrintable(texto));
        QVERIFY2(diz_o_que_fazer(texto), qPrintable(texto));
        QVERIFY2(texto.endsWith('.') && !texto.endsWith(".."), qPrintable(texto));
    }
    const QString falhou =
        QString::fromStdString(msg_sem_intermediario(MotivoCadeia::FALHOU, CURLE_RECV_ERROR));
    QVERIFY2(falhou.contains(QStringLiteral("(código %1)").arg(CURLE_RECV_ERROR)),
             qPrintable(falhou));
    // A message made without details names no code.
    for (CausaFalha c : {CausaFalha::SEM_MEMORIA, CausaFalha::CERTIFICADO, CausaFalha::FALHA}) {
        const QString m = QString::fromStdString(mensagem(c));
        QVERIFY2(!m.contains(QStringLiteral("código")), qPrintable(m));
    }
}

void TesteMensagens::tamanho_data() {
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("texto");
    QTest::newRow("nada") << qulonglong(0) << "0 bytes";
    QTest::newRow("bytes") << qulonglong(1000) << "1000 bytes";
    QTest::newRow("1 KB exato") << qulonglong(1024) << "1 KB";
    QTest::newRow("quase 1 KB") << qulonglong(1023) << "1023 bytes";
    QTest::newRow("KB e mais um byte") << qulonglong(1025) << "1025 bytes";
    QTest::newRow("1 MB exato") << qulonglong(1024 * 1024) << "1 MB";
    QTest::newRow("50 MB") << qulonglong(50) * 1024 * 1024 << "50 MB";
    QTest::newRow("MB e meio") << qulonglong(1536) * 1024 << "1536 KB";
}

// A size limit as the player reads it: never rounded.
void TesteMensagens::tamanho() {
    QFETCH(qulonglong, bytes);
    QFETCH(QString, texto);
    QCOMPARE(QString::fromStdString(texto_tamanho(static_cast<std::size_t>(bytes))), texto);
}

// libcurl refusing to set up a transfer: out of memory is no fault of the program.
void TesteMensagens::recusa_do_curl() {
    QCOMPARE(msg_curl(CURLE_OUT_OF_MEMORY),
             mensagem(CausaFalha::SEM_MEMORIA, static_cast<long>(CURLE_OUT_OF_MEMORY)));
    QCOMPARE(msg_curl(CURLE_UNKNOWN_OPTION),
             mensagem(CausaFalha::FALHA_INTERNA, static_cast<long>(CURLE_UNKNOWN_OPTION)));
    QVERIFY(mensagem(CausaFalha::SEM_MEMORIA, 1L) != mensagem(CausaFalha::FALHA_INTERNA, 1L));
}

QTEST_GUILESS_MAIN(TesteMensagens)
#include "tst_mensagens.moc"
