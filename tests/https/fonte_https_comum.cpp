/*
 * Builds what the HTTPS source tests run on: a workbook, a self-signed certificate and, on
 * request, a small certificate hierarchy made by the openssl command line tool. preparar fills the
 * fixture's fields, and gerar_cadeia, its last step, starts two local servers first because their
 * addresses go into the leaf certificates. Certificates are made as files in the temporary folder,
 * then read back into the fields that servidor_tls and the tests use. A failed QVERIFY leaves only
 * the function it is in, so each stage checks its own results before going on.
 */
#include "fonte_https_comum.h"

#include "history/carga.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>

void FixturaFonteHttps::preparar(bool tls, bool cadeia) {
    // Nothing here may go through a proxy: every server is on this machine.
    qputenv("no_proxy", "*");
    // libcurl looks for both spellings of this variable, and "*" matches every host.
    qputenv("NO_PROXY", "*");
    QVERIFY(pasta_.isValid());
    planilha_ = planilha_oficial(pasta_.path());
    QVERIFY(!planilha_.isEmpty());
    // Without TLS the certificate and key fields stay null, the openssl program is not needed, and
    // `cadeia` has no effect.
    if (!tls) {
        return;
    }
    QVERIFY2(QSslSocket::supportsSsl(), "o QtNetwork não tem suporte a TLS neste sistema");
    const QString openssl = QStandardPaths::findExecutable("openssl");
    QVERIFY2(!openssl.isEmpty(),
             "o programa openssl, que gera o certificado de teste, não foi achado");
    arquivo_certificado_ = pasta_.filePath("certificado.pem");
    const QString arquivo_chave = pasta_.filePath("chave.pem");
    QProcess gerar;
    // The key is written without a passphrase (-nodes), since QSslKey is given none below. The
    // subjectAltName entry matters because clients match an IP address against it, not just
    // against the common name.
    gerar.start(openssl,
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", arquivo_chave, "-out", arquivo_certificado_, "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // False when the program never started as well as when it ran past 60 seconds.
    QVERIFY(gerar.waitForFinished(60000));
    QVERIFY2(gerar.exitCode() == 0, gerar.readAllStandardError().constData());
    QFile c(arquivo_certificado_);
    QFile k(arquivo_chave);
    QVERIFY(c.open(QIODevice::ReadOnly));
    QVERIFY(k.open(QIODevice::ReadOnly));
    certificado_ = QSslCertificate(c.readAll(), QSsl::Pem);
    chave_ = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    // These constructors report no error: bytes they can't parse just give a null object, so it is
    // checked here and not later in a handshake.
    QVERIFY(!certificado_.isNull());
    QVERIFY(!chave_.isNull());
    if (cadeia) {
        gerar_cadeia();
    }
}

void FixturaFonteHttps::conferir_mensagens() {
    QStringList& vistas = Chamada::mensagens_vistas();
    const QStringList mensagens = vistas;
    // Emptied before the checks, because a failing QVERIFY2 returns at once and the messages left
    // over would then be charged to the next test row.
    vistas.clear();
    for (const QString& m : mensagens) {
        QVERIFY2(prosa_inglesa(m).isEmpty(), qPrintable(prosa_inglesa(m) + ": " + m));
        QVERIFY2(diz_o_que_fazer(m), qPrintable(m));
        QVERIFY2(jargao(m).isEmpty(), qPrintable(jargao(m) + ": " + m));
        // A sentence.
        QVERIFY2(m.endsWith('.'), qPrintable(m));
    }
}

namespace {

// Runs the openssl program in `pasta`; empty when it went well, otherwise what it said.
QString openssl(const QString& pasta, const QStringList& argumentos) {
    QProcess p;
    // Lets the steps name their files without a path: "raiz.pem" is read and written inside
    // `pasta`.
    p.setWorkingDirectory(pasta);
    p.start(QStandardPaths::findExecutable("openssl"), argumentos);
    if (!p.waitForFinished(60000)) {
        return "openssl não terminou";
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return QString::fromLocal8Bit(p.readAllStandardError());
    }
    return {};
}

QByteArray ler_arquivo(const QString& caminho) {
    QFile f(caminho);
    // An unreadable file gives empty bytes; callers catch that with isEmpty, or with isNull once a
    // certificate or key is built from them.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// For steps that create a new key. The feita_em_casa step leaves it out, as it must reuse
// intermediario.key.
const QStringList CHAVE_EC{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

void FixturaFonteHttps::gerar_cadeia() {
    aia_ = std::make_unique<ServidorLocal>();
    QVERIFY(aia_->ouvir());
    // Its certificate is set once made; the leaves need its port first.
    auto ssl = std::make_unique<QSslServer>();
    // Ownership moves into aia_tls_ on the next line; this plain pointer is kept to set the
    // certificate at the end.
    QSslServer* ssl_aia = ssl.get();
    aia_tls_ = std::make_unique<ServidorLocal>(std::move(ssl));
    QVERIFY(aia_tls_->ouvir());
    const QString pasta = pasta_.filePath("cadeia");
    QVERIFY(QDir().mkpath(pasta));
    QFile config(pasta + "/openssl.cnf");
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Each section is picked by name with -extensions. [folha] and [folha_https] differ only in
    // their caIssuers address, http on aia_ or https on aia_tls_. pathlen:0 lets the intermediate
    // sign leaves but no further authority. Key identifiers are hashes of the public key, so the
    // certificates sharing the intermediate's key also share its identifier, and the leaf's
    // authorityKeyIdentifier matches each of them.
    config.write("[req]\ndistinguished_name = dn\n[dn]\n"
                 "[raiz]\nbasicConstraints = critical,CA:TRUE\n"
                 "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                 "[intermediario]\nbasicConstraints = critical,CA:TRUE,pathlen:0\n"
                 "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "[nao_ca]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,keyCertSign,digitalSignature\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "[folha]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
                 "subjectAltName = IP:127.0.0.1\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "authorityInfoAccess = caIssuers;URI:" +
                 aia_->url("/intermediario.cer") +
                 "\n"
                 "[folha_https]\nbasicConstraints = critical,CA:FALSE\n"
                 "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
                 "subjectAltName = IP:127.0.0.1\nsubjectKeyIdentifier = hash\n"
                 "authorityKeyIdentifier = keyid:always\n"
                 "authorityInfoAccess = caIssuers;URI:" +
                 aia_tls_->url("/intermediario.cer", "https") + "\n");
    // Closing flushes the text to disk before another process reads it.
    config.close();
    const QStringList comum{"-config", "openssl.cnf", "-days", "2"};
    const QString nome_intermediario = "/O=Quinzola Testes/CN=Intermediaria de Teste";
    // The order matters, as steps read files made by earlier ones: folha.pem needs folha.csr,
    // intermediario.pem and intermediario.key. Serials set by hand differ under one issuer: 2 and
    // 5 from the root, 3 and 4 from the intermediate.
    const QList<QStringList> passos = {
        QStringList{"req", "-x509", "-extensions", "raiz", "-keyout", "raiz.key", "-out",
                    "raiz.pem", "-subj", "/O=Quinzola Testes/CN=Raiz de Teste"} +
            CHAVE_EC + comum,
        QStringList{"req", "-new", "-keyout", "intermediario.key", "-out", "intermediario.csr",
                    "-subj", nome_intermediario, "-config", "openssl.cnf"} +
            CHAVE_EC,
        QStringList{"x509", "-req", "-in", "intermediario.csr", "-CA", "raiz.pem", "-CAkey",
                    "raiz.key", "-set_serial", "2", "-extfile", "openssl.cnf", "-extensions",
                    "intermediario", "-days", "2", "-out", "intermediario.pem"},
        // Same name and key as the intermediate, signed by the root, but no authority: it may
        // sign certificates by its key usage, and yet its basic constraints deny it.
        QStringList{"x509", "-req", "-in", "intermediario.csr", "-CA", "raiz.pem", "-CAkey",
                    "raiz.key", "-set_serial", "5", "-extfile", "openssl.cnf", "-extensions",
                    "nao_ca", "-days", "2", "-out", "nao_ca.pem"},
        // Same name and key as the intermediate, but signed by itself: in a store it would be
        // a root that the leaf chains to.
        QStringList{"req", "-x509", "-extensions", "raiz", "-key", "intermediario.key", "-out",
                    "feita_em_casa.pem", "-subj", nome_intermediario} +
            comum,
        QStringList{"req", "-new", "-keyout", "folha.key", "-out", "folha.csr", "-subj",
                    "/CN=127.0.0.1", "-config", "openssl.cnf"} +
            CHAVE_EC,
        // The bundle form some authorities publish (.p7c).
        QStringList{"crl2pkcs7", "-nocrl", "-certfile", "intermediario.pem", "-outform", "DER",
                    "-out", "intermediario.p7c"},
        QStringList{"x509", "-req", "-in", "folha.csr", "-CA", "intermediario.pem", "-CAkey",
                    "intermediario.key", "-set_serial", "3", "-extfile", "openssl.cnf",
                    "-extensions", "folha", "-days", "2", "-out", "folha.pem"},
        QStringList{"x509", "-req", "-in", "folha.csr", "-CA", "intermediario.pem", "-CAkey",
                    "intermediario.key", "-set_serial", "4", "-extfile", "openssl.cnf",
                    "-extensions", "folha_https", "-days", "2", "-out", "folha_https.pem"},
    };
    for (const QStringList& passo : passos) {
        const QString erro = openssl(pasta, passo);
        QVERIFY2(erro.isEmpty(), qPrintable(passo.join(' ') + ": " + erro));
    }
    // Out of their dates by this computer's clock, signed by the root through its own small CA.
    QFile ca(pasta + "/ca.cnf");
    QVERIFY(ca.open(QIODevice::WriteOnly));
    // unique_subject = no is needed because both certificates come from folha.csr and so have the
    // same subject; otherwise the second would be refused while the first is still listed as
    // valid.
    ca.write("[ca]\ndefault_ca = teste\n[teste]\ndatabase = index.txt\nnew_certs_dir = .\n"
             "certificate = raiz.pem\nprivate_key = raiz.key\ndefault_md = sha256\n"
             "policy = politica\nunique_subject = no\nserial = serial\n[politica]\ncommonName = "
             "supplied\n"
             "[direta]\nbasicConstraints = critical,CA:FALSE\n"
             "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
             "subjectAltName = IP:127.0.0.1\n");
    ca.close();
    // The ca command needs its database file to exist; empty means nothing issued yet.
    QFile indice(pasta + "/index.txt");
    QVERIFY(indice.open(QIODevice::WriteOnly));
    indice.close();
    QFile serie(pasta + "/serial");
    QVERIFY(serie.open(QIODevice::WriteOnly));
    // Read as hexadecimal: the first certificate gets 0x10 (16) and the second 0x11 (17), clear of
    // the root's serials 2 and 5.
    serie.write("10\n");
    serie.close();
    // The ca command takes an explicit start and end, where -days above counts from now. -batch
    // stops it from asking for confirmation, which nobody would answer.
    const QList<QStringList> datas = {
        {"ca", "-batch", "-config", "ca.cnf", "-extensions", "direta", "-in", "folha.csr",
         "-startdate", "20991201000000Z", "-enddate", "20991231000000Z", "-out", "futura.pem"},
        {"ca", "-batch", "-config", "ca.cnf", "-extensions", "direta", "-in", "folha.csr",
         "-startdate", "20090101000000Z", "-enddate", "20090201000000Z", "-out", "vencida.pem"},
    };
    for (const QStringList& passo : datas) {
        const QString erro = openssl(pasta, passo);
        QVERIFY2(erro.isEmpty(), qPrintable(passo.join(' ') + ": " + erro));
    }
    // The ca command puts a readable dump before the PEM block; the PEM reader skips to the BEGIN
    // line.
    futura_ = QSslCertificate(ler_arquivo(pasta + "/futura.pem"), QSsl::Pem);
    vencida_ = QSslCertificate(ler_arquivo(pasta + "/vencida.pem"), QSsl::Pem);
    QVERIFY(!futura_.isNull());
    QVERIFY(!vencida_.isNull());

    arquivo_raiz_ = pasta + "/raiz.pem";
    intermediario_pem_ = ler_arquivo(pasta + "/intermediario.pem");
    feita_em_casa_pem_ = ler_arquivo(pasta + "/feita_em_casa.pem");
    nao_ca_pem_ = ler_arquivo(pasta + "/nao_ca.pem");
    QVERIFY(!nao_ca_pem_.isEmpty());
    intermediario_p7c_ = ler_arquivo(pasta + "/intermediario.p7c");
    QVERIFY(!intermediario_p7c_.isEmpty());
    folha_ = QSslCertificate(ler_arquivo(pasta + "/folha.pem"), QSsl::Pem);
    // One key serves four certificates, folha_, folha_aia_https_, futura_ and vencida_, since all
    // are made from folha.csr.
    chave_folha_ = QSslKey(ler_arquivo(pasta + "/folha.key"), QSsl::Ec, QSsl::Pem);
    QVERIFY(!intermediario_pem_.isEmpty());
    QVERIFY(!feita_em_casa_pem_.isEmpty());
    folha_aia_https_ = QSslCertificate(ler_arquivo(pasta + "/folha_https.pem"), QSsl::Pem);
    QVERIFY(!folha_.isNull());
    QVERIFY(!chave_folha_.isNull());
    QVERIFY(!folha_aia_https_.isNull());

    // The https address of the intermediate sends its whole chain.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The leaf goes first, then its issuer, so a client that trusts the root can verify this
    // server without fetching anything.
    tls.setLocalCertificateChain({folha_, QSslCertificate(intermediario_pem_, QSsl::Pem)});
    tls.setPrivateKey(chave_folha_);
    // The server asks its clients for no certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Comes last because the server has been listening since before these certificates existed; a
    // handshake before this point would have no certificate to present.
    ssl_aia->setSslConfiguration(tls);
}

// Needs preparar to have run with `tls`; otherwise the certificate and key are null.
std::unique_ptr<ServidorLocal> FixturaFonteHttps::servidor_tls() {
    return servidor_tls(certificado_, chave_);
}

// Makes a new server at each call and hands it to the caller. ouvir is not called here, unlike for
// the two servers gerar_cadeia starts.
std::unique_ptr<ServidorLocal> FixturaFonteHttps::servidor_tls(const QSslCertificate& certificado,
                                                               const QSslKey& chave) {
    return std::make_unique<ServidorLocal>(ouvinte_tls(certificado, chave));
}
