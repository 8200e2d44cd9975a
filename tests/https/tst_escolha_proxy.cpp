// Which proxy a load goes through, from the system's answer: Windows' settings and WinHTTP's
// automatic answer, and libproxy's list on Debian. No system is asked here.

#include "history/https/escolha_proxy.h"

#include <QtTest>

#include <algorithm>

using namespace quinzola;

namespace {

const std::string URL = "https://servicebus2.caixa.gov.br/portaldeloterias/api/resultados/download";

} // namespace

class TesteEscolhaProxy : public QObject {
    Q_OBJECT

private slots:
    void windows_data();
    void windows();
    void excecao_casa_data();
    void excecao_casa();
    void so_pergunta_quando_automatico_data();
    void so_pergunta_quando_automatico();
    void libproxy_data();
    void libproxy();
    void nome_do_endereco_data();
    void nome_do_endereco();
};

void TesteEscolhaProxy::windows_data() {
    QTest::addColumn<bool>("detectar");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("excecoes");
    // WinHTTP's automatic answer: "-" for not asked, "!" for failed, else proxies|exceptions.
    QTest::addColumn<QString>("automatica");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("credenciais");
    const QString u = QString::fromStdString(URL);

    QTest::newRow("direto") << false << ""
                            << ""
                            << ""
                            << "-" << u << "" << false;
    QTest::newRow("manual") << false << ""
                            << "10.0.0.1:3128"
                            << ""
                            << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("manual sem porta") << false << ""
                                      << "proxy.escola"
                                      << ""
                                      << "-" << u << "http://proxy.escola:80" << true;
    QTest::newRow("manual por esquema") << false << ""
                                        << "http=10.0.0.9:80;https=10.0.0.1:3128;ftp=10.0.0.8:21"
                                        << ""
                                        << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("manual só http") << false << ""
                                    << "http=10.0.0.9:80"
                                    << ""
                                    << "-" << u << "" << false;
    QTest::newRow("manual só socks") << false << ""
                                     << "socks=10.0.0.7:1080"
                                     << ""
                                     << "-" << u << "socks4a://10.0.0.7:1080" << true;
    QTest::newRow("manual, exceção do domínio") << false << ""
                                                << "10.0.0.1:3128"
                                                << "*.caixa.gov.br;<local>"
                                                << "-" << u << "" << false;
    QTest::newRow("manual, exceção em maiúsculas, com esquema") << false << ""
                                                                << "10.0.0.1:3128"
                                                                << "https://*.CAIXA.gov.br"
                                                                << "-" << u << "" << false;
    QTest::newRow("manual, exceção de outro domínio") << false << ""
                                                      << "10.0.0.1:3128"
                                                      << "*.caixa.com.br 10.*"
                                                      << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("manual, <local> e nome sem ponto") << false << ""
                                                      << "10.0.0.1:3128"
                                                      << "<local>"
                                                      << "-"
                                                      << "https://intranet/x"
                                                      << "" << false;
    QTest::newRow("manual, <local> e nome com ponto") << false << ""
                                                      << "10.0.0.1:3128"
                                                      << "<local>"
                                                      << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("script dá proxy") << false << "http://wpad.escola/proxy.pac"
                                     << ""
                                     << ""
                                     << "10.1.1.1:8080|" << u << "http://10.1.1.1:8080" << true;
    QTest::newRow("script dá direto") << false << "http://wpad.escola/proxy.pac"
                                      << "10.0.0.1:3128"
                                      << ""
                                      << "|" << u << "" << false;
    QTest::newRow("detecção dá proxy, com exceção que não casa")
        << true << ""
        << ""
        << ""
        << "10.2.2.2:3128;10.2.2.3:3128|*.local" << u << "http://10.2.2.2:3128" << true;
    QTest::newRow("detecção falha, sem manual") << true << ""
                                                << ""
                                                << ""
                                                << "!" << u << "" << false;
    QTest::newRow("detecção falha, volta ao manual") << true << ""
                                                     << "10.0.0.1:3128"
                                                     << ""
                                                     << "!" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("script falha, volta ao manual com exceção") << false << "http://wpad/x.pac"
                                                               << "10.0.0.1:3128"
                                                               << "*.gov.br"
                                                               << "!" << u << "" << false;
    QTest::newRow("manual sem porta, com barra") << false << ""
                                                 << "proxy.escola/"
                                                 << ""
                                                 << "-" << u << "http://proxy.escola:80" << true;
    // The load's own address ends its host at the first '/': an '@' in its path is no
    // credentials.
    QTest::newRow("manual, exceção e @ no caminho do endereço") << false << ""
                                                                << "10.0.0.1:3128"
                                                                << "*.caixa.gov.br"
                                                                << "-" << u + "?de=a@outro"
                                                                << "" << false;
    QTest::newRow("manual IPv6 sem porta") << false << ""
                                           << "[fd00::1]"
                                           << ""
                                           << "-" << u << "http://[fd00::1]:80" << true;
    QTest::newRow("manual IPv6 com porta") << false << ""
                                           << "[fd00::1]:3128"
                                           << ""
                                           << "-" << u << "http://[fd00::1]:3128" << true;
    QTest::newRow("manual, socks antes da entrada de todos")
        << false << ""
        << "socks=10.0.0.7:1080;10.0.0.1:3128"
        << ""
        << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("manual, socks depois da entrada de todos")
        << false << ""
        << "10.0.0.1:3128;socks=10.0.0.7:1080"
        << ""
        << "-" << u << "http://10.0.0.1:3128" << true;
    QTest::newRow("manual, exceções separadas por branco") << false << ""
                                                           << "10.0.0.1:3128"
                                                           << "*.gov.br <local>"
                                                           << "-" << u << "" << false;
    QTest::newRow("manual, exceção terminada em *") << false << ""
                                                    << "10.0.0.1:3128"
                                                    << "servicebus2.*"
                                                    << "-" << u << "" << false;
    // The manual exceptions belong to the manual proxy: a setup script or detection weighs the
    // address itself.
    QTest::newRow("script dá proxy, exceção só do manual")
        << false << "http://wpad.escola/proxy.pac"
        << "10.0.0.1:3128"
        << "*.caixa.gov.br"
        << "10.1.1.1:8080|" << u << "http://10.1.1.1:8080" << true;
    QTest::newRow("detecção dá proxy, exceção só do manual")
        << true << ""
        << "10.0.0.1:3128"
        << "*.gov.br <local>"
        << "10.2.2.2:3128|" << u << "http://10.2.2.2:3128" << true;
    QTest::newRow("detecção dá proxy e exceção que casa")
        << true << ""
        << ""
        << ""
        << "10.2.2.2:3128|*.gov.br" << u << "" << false;
}

void TesteEscolhaProxy::excecao_casa_data() {
    QTest::addColumn<QString>("excecao");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("casa");
    const QString s = "servicebus2.caixa.gov.br";
    QTest::newRow("o próprio nome") << s << s << true;
    QTest::newRow("maiúsculas no padrão") << "SERVICEBUS2.Caixa.GOV.br" << s << true;
    QTest::newRow("maiúsculas no nome") << "servicebus2.caixa.gov.br"
                                        << "ServiceBus2.CAIXA.gov.br" << true;
    QTest::newRow("*. e o domínio") << "*.caixa.gov.br" << s << true;
    QTest::newRow("*. pede o ponto") << "*.caixa.gov.br"
                                     << "caixa.gov.br" << false;
    QTest::newRow("*. não casa outro domínio") << "*.caixa.gov.br"
                                               << "servicebus2.caixa.gov.br.exemplo" << false;
    QTest::newRow("sem * casa o nome inteiro") << "caixa.gov.br" << s << false;
    QTest::newRow("nome mais longo que o padrão") << s << s + ".exemplo" << false;
    QTest::newRow("padrão mais longo que o nome") << s + "x" << s << false;
    QTest::newRow("* sozinho") << "*" << s << true;
    QTest::newRow("** sozinho") << "**" << s << true;
    QTest::newRow("* no fim") << "servicebus2.*" << s << true;
    QTest::newRow("* no fim, vazio") << s + "*" << s << true;
    QTest::newRow("vários *, no fim") << s + "***" << s << true;
    QTest::newRow("* no meio, vazio") << "servicebus2.caixa.gov.b*r" << s << true;
    QTest::newRow("* atravessa pontos") << "servicebus2*br" << s << true;
    QTest::newRow("* dos dois lados") << "*caixa*" << s << true;
    QTest::newRow("vários * espalhados") << "s*b*s*2.c*a.gov.br" << s << true;
    QTest::newRow("* e depois o que falta") << "*x" << s << false;
    QTest::newRow("* e o fim que não casa") << s + "*x" << s << false;
    QTest::newRow("*.* casa nome com ponto") << "*.*" << s << true;
    QTest::newRow("*.* não casa nome sem ponto") << "*.*"
                                                 << "intranet" << false;
    QTest::newRow("? é um caractere comum") << "servicebus?.caixa.gov.br" << s << false;
    QTest::newRow("porta do padrão ignorada") << "*.caixa.gov.br:443" << s << true;
    QTest::newRow("prefixo e *") << "10.*"
                                 << "10.0.0.5" << true;
    QTest::newRow("prefixo e * de outra rede") << "10.*"
                                               << "110.0.0.5" << false;
    // The first place a star could stop is not always the right one.
    QTest::newRow("volta atrás depois de casar em parte") << "*aab"
                                                          << "aaab" << true;
    QTest::newRow("volta atrás no fim do padrão") << "a*bc"
                                                  << "abcbc" << true;
    QTest::newRow("volta atrás e falha") << "a*bc"
                                         << "abcbd" << false;
    QTest::newRow("dois * e volta atrás") << "*ab*ab"
                                          << "xabyabab" << true;
    QTest::newRow("início que não casa") << "b*"
                                         << "abc" << false;
    QTest::newRow("muitos * e um x") << "**********x" << s << false;
    // An IPv6 host is matched without its brackets.
    QTest::newRow("IPv6, prefixo e *") << "fd00*"
                                       << "[fd00::1]" << true;
    QTest::newRow("IPv6, * e o fim") << "*1"
                                     << "[fd00::1]" << true;
    QTest::newRow("IPv6 sem o colchete do fim") << "*1"
                                                << "[fd00::1" << true;
}

// A Windows exception against the address's host: only whether the load goes directly.
void TesteEscolhaProxy::excecao_casa() {
    QFETCH(QString, excecao);
    QFETCH(QString, host);
    QFETCH(bool, casa);
    ConfiguracaoIE ie;
    ie.manual = "10.0.0.1:3128";
    ie.excecoes = excecao.toStdString();
    const std::string url = "https://" + host.toStdString() + "/portaldeloterias/x";
    const ProxyEscolhido p = escolher_no_windows(ie, std::nullopt, url);
    QCOMPARE(p.url.empty(), casa);
}

void TesteEscolhaProxy::windows() {
    QFETCH(bool, detectar);
    QFETCH(QString, script);
    QFETCH(QString, manual);
    QFETCH(QString, excecoes);
    QFETCH(QString, automatica);
    QFETCH(QString, url);
    QFETCH(QString, esperado);
    QFETCH(bool, credenciais);
    ConfiguracaoIE ie;
    ie.detectar = detectar;
    ie.script = script.toStdString();
    ie.manual = manual.toStdString();
    ie.excecoes = excecoes.toStdString();
    std::optional<RespostaAutomatica> resposta;
    if (automatica != "-") {
        resposta.emplace();
        resposta->respondeu = automatica != "!";
        if (resposta->respondeu) {
            resposta->proxies = automatica.section('|', 0, 0).toStdString();
            resposta->excecoes = automatica.section('|', 1).toStdString();
        }
    }
    const ProxyEscolhido p = escolher_no_windows(ie, resposta, url.toStdString());
    QCOMPARE(QString::fromStdString(p.url), esperado);
    QCOMPARE(p.credenciais_do_sistema, credenciais);
}

void TesteEscolhaProxy::so_pergunta_quando_automatico_data() {
    QTest::addColumn<bool>("detectar");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("pergunta");
    QTest::newRow("nada") << false << "" << false;
    QTest::newRow("detecção") << true << "" << true;
    QTest::newRow("script") << false << "http://wpad/x.pac" << true;
    QTest::newRow("script em branco") << false << "  " << false;
}

void TesteEscolhaProxy::so_pergunta_quando_automatico() {
    QFETCH(bool, detectar);
    QFETCH(QString, script);
    QFETCH(bool, pergunta);
    ConfiguracaoIE ie;
    ie.detectar = detectar;
    ie.script = script.toStdString();
    ie.manual = "10.0.0.1:3128";
    QCOMPARE(pede_resposta_automatica(ie), pergunta);
}

void TesteEscolhaProxy::libproxy_data() {
    QTest::addColumn<QStringList>("lista");
    // "-" for no answer at all.
    QTest::addColumn<QString>("esperado");
    QTest::newRow("direto") << QStringList{"direct://"} << "";
    QTest::newRow("http") << QStringList{"http://10.0.0.1:3128"} << "http://10.0.0.1:3128";
    QTest::newRow("com credenciais")
        << QStringList{"http://ana:segredo@10.0.0.1:3128"} << "http://ana:segredo@10.0.0.1:3128";
    QTest::newRow("socks") << QStringList{"socks://10.0.0.7:1080"} << "socks5h://10.0.0.7:1080";
    QTest::newRow("desconhecido, depois direto")
        << QStringList{"ftp://10.0.0.1:21", "direct://"} << "";
    QTest::newRow("primeiro que serve")
        << QStringList{"HTTP://10.0.0.1:3128", "direct://"} << "HTTP://10.0.0.1:3128";
    QTest::newRow("vazia") << QStringList{} << "-";
    QTest::newRow("só desconhecidos") << QStringList{"wpad://", "http://"} << "-";
}

void TesteEscolhaProxy::libproxy() {
    QFETCH(QStringList, lista);
    QFETCH(QString, esperado);
    std::vector<std::string> l;
    for (const QString& s : lista) {
        l.push_back(s.toStdString());
    }
    const std::optional<ProxyEscolhido> p = escolher_de_libproxy(l);
    QCOMPARE(p.has_value(), esperado != "-");
    if (p) {
        QCOMPARE(QString::fromStdString(p->url), esperado);
        QVERIFY(!p->credenciais_do_sistema);
    }
}

void TesteEscolhaProxy::nome_do_endereco_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("nome");
    // Whether the address carries credentials, and the texts of them (as written and decoded).
    QTest::addColumn<bool>("credenciais");
    QTest::addColumn<QStringList>("segredos");
    QTest::newRow("simples") << "http://10.0.0.1:3128"
                             << "10.0.0.1:3128" << false << QStringList{};
    QTest::newRow("credenciais escondidas")
        << "http://ana:segredo@10.0.0.1:3128/"
        << "10.0.0.1:3128" << true << QStringList{"ana", "segredo"};
    QTest::newRow("IPv6") << "http://[fd00::1]:3128"
                          << "[fd00::1]:3128" << false << QStringList{};
    QTest::newRow("IPv6 sem porta") << "http://[fd00::1]"
                                    << "[fd00::1]" << false << QStringList{};
    QTest::newRow("IPv6 com zona") << "http://[fe80::1%25eth0]:3128"
                                   << "[fe80::1%25eth0]:3128" << false << QStringList{};
    QTest::newRow("sem esquema") << "proxy.escola:3128"
                                 << "proxy.escola:3128" << false << QStringList{};
    QTest::newRow("caminho, pergunta e fragmento") << "http://proxy.escola:3128/a?b#c"
                                                   << "proxy.escola:3128" << false << QStringList{};
    QTest::newRow("/ na senha") << "http://alice:se/cret@127.0.0.1:9"
                                << "127.0.0.1:9" << true << QStringList{"alice", "se/cret"};
    QTest::newRow("? na senha") << "http://alice:se?cret@127.0.0.1:9"
                                << "127.0.0.1:9" << true << QStringList{"alice", "se?cret"};
    QTest::newRow("# na senha") << "http://alice:se#cret@127.0.0.1:9"
                                << "127.0.0.1:9" << true << QStringList{"alice", "se#cret"};
    QTest::newRow("@ na senha") << "http://alice:sen@ha@127.0.0.1:9"
                                << "127.0.0.1:9" << true << QStringList{"alice", "sen@ha"};
    QTest::newRow(": na senha") << "http://joana:x:y:z@proxy.escola:3128"
                                << "proxy.escola:3128" << true << QStringList{"joana", "x:y:z"};
    QTest::newRow("/ e @ no usuário")
        << "http://jo/a@na:senha@proxy.escola:3128"
        << "proxy.escola:3128" << true << QStringList{"jo/a@na", "senha"};
    QTest::newRow("todos juntos") << "http://jo:a/?#@:%40n:s/e?c#r@e:t@proxy.escola:3128/x"
                                  << "proxy.escola:3128" << true
                                  << QStringList{"jo:a/?#@:%40n", "s/e?c#r@e:t"};
    QTest::newRow("escapes") << "http://joana%40rede:p%2Fw%3F%23x@proxy.escola:3128"
                             << "proxy.escola:3128" << true
                             << QStringList{"joana%40rede", "joana@rede", "p%2Fw%3F%23x", "p/w?#x"};
    QTest::newRow("escapes e IPv6")
        << "http://joana:p%2Fw@[fd00::1]:3128"
        << "[fd00::1]:3128" << true << QStringList{"joana", "p%2Fw", "p/w"};
    QTest::newRow("IPv6 sem porta, senha com / ? #")
        << "http://joana:s/e?c#r@[fd00::1]"
        << "[fd00::1]" << true << QStringList{"joana", "s/e?c#r"};
    QTest::newRow("colchetes na senha")
        << "http://joana:[s]e:nh[a@[fd00::1]:3128"
        << "[fd00::1]:3128" << true << QStringList{"joana", "[s]e:nh[a"};
    QTest::newRow("só o usuário") << "http://joana@proxy.escola:3128"
                                  << "proxy.escola:3128" << true << QStringList{"joana"};
    QTest::newRow("só a senha") << "http://:segredo@proxy.escola:3128"
                                << "proxy.escola:3128" << true << QStringList{"segredo"};
    QTest::newRow("sem esquema, com credenciais")
        << "joana:segredo@proxy.escola:3128"
        << "proxy.escola:3128" << true << QStringList{"joana", "segredo"};
    QTest::newRow(":// na senha, sem esquema")
        << "joana:s://x@proxy.escola:3128"
        << "proxy.escola:3128" << true << QStringList{"joana", "s://x"};
    QTest::newRow("socks, maiúsculas")
        << "SOCKS5H://Joana:Segredo@Proxy.Escola:1080"
        << "Proxy.Escola:1080" << true << QStringList{"Joana", "Segredo"};
    QTest::newRow("brancos e controles na senha")
        << "http://joana:se\tgr\ned o\\@proxy.escola:3128"
        << "proxy.escola:3128" << true << QStringList{"joana", "se\tgr\ned o\\"};
    // Only the host when what follows ':' is no port: it may be a password without its host.
    QTest::newRow("senha sem host") << "http://joana:segredo"
                                    << "joana" << false << QStringList{"segredo"};
    QTest::newRow("porta que não é número")
        << "http://joana:segredo@proxy.escola:31x8"
        << "proxy.escola" << true << QStringList{"joana", "segredo"};
    QTest::newRow("porta vazia") << "http://proxy.escola:/"
                                 << "proxy.escola" << false << QStringList{};
    QTest::newRow("nada depois do @") << "http://joana:segredo@"
                                      << "" << true << QStringList{"joana", "segredo"};
    // A '@' anywhere may end credentials: what comes before it is never shown, even what a
    // browser would take for the host.
    QTest::newRow("@ no caminho") << "http://proxy.escola:3128/p@outro"
                                  << "outro" << true << QStringList{};
    QTest::newRow("@ e / na senha, duas vezes")
        << "http://joana:se/gredo@x/p@proxy.escola:3128"
        << "proxy.escola:3128" << true << QStringList{"joana", "se/gredo@x/p"};
}

void TesteEscolhaProxy::nome_do_endereco() {
    QFETCH(QString, url);
    QFETCH(QString, nome);
    QFETCH(bool, credenciais);
    QFETCH(QStringList, segredos);
    const QString mostrado = QString::fromStdString(nome_do_proxy(url.toStdString()));
    // Before any comparison that would print the shown text: no two characters in a row of the
    // credentials are in it.
    for (const QString& segredo : segredos) {
        const qsizetype n = std::min<qsizetype>(2, segredo.size());
        for (qsizetype i = 0; i + n <= segredo.size(); ++i) {
            QVERIFY2(!mostrado.contains(segredo.mid(i, n)), "a piece of the credentials is shown");
        }
    }
    QCOMPARE(mostrado, nome);
    QCOMPARE(tem_credenciais(url.toStdString()), credenciais);
}

QTEST_GUILESS_MAIN(TesteEscolhaProxy)
#include "tst_escolha_proxy.moc"
