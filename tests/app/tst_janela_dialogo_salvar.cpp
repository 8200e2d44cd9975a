// The program's own save dialog: what it answers, how it lists and walks folders, its question
// before replacing a file, its focus ring, and a save that leaves nothing of Qt's behind.
#include "janela_teste.h"

#include "app/dialogo_salvar.h"
#include "export/gravador.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace quinzola;
using namespace quinzola::teste;

namespace {

// Set in the environment of the child process that saves through the real dialogs.
constexpr const char* VARIAVEL_FILHO = "QUINZOLA_TESTE_SALVAR";
// The parent test passes a folder of its own here and lists it once the child has exited; the
// child puts both saved files in it.
constexpr const char* VARIAVEL_DESTINO = "QUINZOLA_TESTE_DESTINO";

#ifdef Q_OS_WIN
// Qt keeps its per-user settings in the registry here, not in a file under the home folder.
// The child process sees this key, under the real HKEY_CURRENT_USER, as its HKEY_CURRENT_USER.
constexpr const char* VARIAVEL_REGISTRO = "QUINZOLA_TESTE_REGISTRO";

// Wide text for the registry calls ending in W. The returned temporary lives until the end of the
// full expression, so taking c_str() directly inside the call is valid for that call.
std::wstring largo(const QString& texto) {
    return texto.toStdWString();
}

// Opens the key instead of creating it, so asking never brings it into being. Any failure to open
// counts as absent, not just a missing key.
bool chave_existe(const QString& caminho) {
    HKEY chave = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, largo(caminho).c_str(), 0, KEY_READ, &chave) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(chave);
    return true;
}

// Makes the key HKEY_CURRENT_USER for the rest of this process.
bool redirecionar_usuario(const QString& caminho) {
    HKEY chave = nullptr;
    // Creates the key and any missing parents, or opens it if it is already there, so the parent
    // test has no need to make it first.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, largo(caminho).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &chave, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool feito = RegOverridePredefKey(HKEY_CURRENT_USER, chave) == ERROR_SUCCESS;
    // Closed whether or not the override worked; the mapping stays in force without this handle.
    RegCloseKey(chave);
    return feito;
}

// A key of the test's own, removed with everything under it when the test ends.
struct ChaveDeTeste {
    // A new UUID for each object keeps runs at the same time, or remains of an earlier run, from
    // sharing a key. The path is relative to HKEY_CURRENT_USER, and building the object creates
    // nothing in the registry: the child does that in redirecionar_usuario.
    QString caminho =
        "Software\\QuinzolaTestes\\" + QUuid::createUuid().toString(QUuid::WithoutBraces);

    ~ChaveDeTeste() {
        // Deletes the subkeys and the named key itself. A key not found is normal here, since the
        // test may end before the child has created it; any other failure is only warned about, as
        // a destructor has no test result to return.
        const LSTATUS apagada = RegDeleteTreeW(HKEY_CURRENT_USER, largo(caminho).c_str());
        if (apagada != ERROR_SUCCESS && apagada != ERROR_FILE_NOT_FOUND) {
            qWarning("could not remove the test key %s: %ld", qPrintable(caminho), long(apagada));
        }
        // Left when another test still uses it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuinzolaTestes");
    }
};
#endif

} // namespace

// The class has no fields: each test makes its own folders and dialogs, so one can run alone or in
// any order. Qt Test calls the slot ending in _data first, then its namesake once for each row.
// Widgets are found by object name, so renaming one in the dialog breaks the tests that look it
// up.
class TesteDialogoSalvar : public QObject {
    Q_OBJECT

private slots:
    void foco_visivel_no_dialogo_de_salvar();
    void salvar_nao_deixa_configuracao_data();
    void salvar_nao_deixa_configuracao();
    void dialogo_de_salvar_data();
    void dialogo_de_salvar();
    void dialogo_de_salvar_lista_e_navega();
    void dialogo_de_salvar_pergunta_antes_de_substituir();
    void dialogo_de_salvar_enter_na_lista_pergunta_uma_vez();
    void dialogo_de_salvar_usa_a_pasta_mostrada();
    void pergunta_de_substituir_em_portugues();
    void caixas_em_portugues_data();
    void caixas_em_portugues();
    void dialogo_de_salvar_em_portugues();
    void campos_nomeados_para_leitor_de_tela();
    void pasta_inexistente_abre_a_pessoal();
#ifndef Q_OS_WIN
    // These tests steer the user's folders through HOME and answer a DialogoSalvar, while on
    // Windows a save through DialogosQt opens the system's dialog instead.
    void primeiro_dialogo_abre_em_documentos_data();
    void primeiro_dialogo_abre_em_documentos();
    void dialogo_volta_a_ultima_pasta();
#endif
};

void TesteDialogoSalvar::foco_visivel_no_dialogo_de_salvar() {
    QTemporaryDir pasta;
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    dialogo.activateWindow();
    // Activation arrives later, through the window system, and the focus look depends on the
    // window being active, so measuring before this wait could miss it.
    QVERIFY(QTest::qWaitForWindowActive(&dialogo));
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    for (const char* campo :
         {"campo_pasta", "lista_arquivos", "btn_acima", "btn_salvar", "btn_cancelar"}) {
        auto* alvo = dialogo.findChild<QWidget*>(campo);
        QVERIFY2(alvo, campo);
        const int claros = claros_com_o_foco(alvo, nome);
        const int perimetro = 2 * (alvo->width() + alvo->height());
        // The threshold grows with the widget: one of 80 by 24 has a perimeter of 2 * (80 + 24) =
        // 208 and needs at least 104. A failure reports the widget's name and both numbers.
        QVERIFY2(claros >= perimetro / 2,
                 qPrintable(
                     QString("%1: %2 claros, perímetro %3").arg(campo).arg(claros).arg(perimetro)));
    }
}

void TesteDialogoSalvar::salvar_nao_deixa_configuracao_data() {
    QTest::addColumn<QString>("modo");
    // True means the save may leave nothing in the home folder; false means the trace of Qt's
    // dialog must be found. Without that second row, a check that looked in the wrong place would
    // pass unnoticed.
    QTest::addColumn<bool>("casa_vazia");
#ifndef Q_OS_WIN
    // On Windows the save asks through the system's own dialog, which tst_salvar_como answers.
    QTest::newRow("diálogo do programa") << "programa" << true;
#endif
    // The same run through Qt's file dialog shows that the check sees what that dialog leaves.
    QTest::newRow("QFileDialog, para comparar") << "qt" << false;
}

// Starts this same executable again with VARIAVEL_FILHO set, which makes main run
// salvar_de_verdade instead of the tests. The destination is checked before the home folder,
// because an empty home proves nothing if the saves did not happen.
void TesteDialogoSalvar::salvar_nao_deixa_configuracao() {
    QFETCH(QString, modo);
    QFETCH(bool, casa_vazia);
    QTemporaryDir casa;
    QTemporaryDir destino;
    QVERIFY(casa.isValid() && destino.isValid());

    // A child process, so that every per-user folder Qt computes points into the empty one.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // HOME alone is not enough: XDG variables inherited from the real session would take
    // precedence over it, so each is pointed into the temporary folder too. They go only into the
    // child's environment, leaving this process unchanged.
    ambiente.insert("HOME", casa.path());
    ambiente.insert("XDG_CONFIG_HOME", casa.filePath("config"));
    ambiente.insert("XDG_DATA_HOME", casa.filePath("data"));
    ambiente.insert("XDG_CACHE_HOME", casa.filePath("cache"));
    ambiente.insert("XDG_STATE_HOME", casa.filePath("state"));
    // Windows and dialogs work without a display, and with no native file dialog on this platform
    // Qt builds its own from widgets, which the child's timer can search and fill in.
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    ambiente.insert(VARIAVEL_FILHO, modo);
    ambiente.insert(VARIAVEL_DESTINO, destino.path());
#ifdef Q_OS_WIN
    ChaveDeTeste registro;
    // The key must be new, so that whatever is found under it later was written by the child.
    QVERIFY(!chave_existe(registro.caminho));
    ambiente.insert(VARIAVEL_REGISTRO, registro.caminho);
#endif
    QProcess filho;
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(filho.waitForFinished(60000));
    const QByteArray saida = filho.readAllStandardError();
    // Besides crashes, this catches the child's own exit codes: 2 when the history did not load, 3
    // when the confirmations differ, 4 when the registry could not be redirected. Its error output
    // becomes the failure message.
    QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0,
             saida.constData());

    // The listing is sorted by name, so dois.pdf comes first although um.xlsx is saved first.
    // Hidden files are included, so a leftover beside the two saves would also fail the
    // comparison.
    QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"dois.pdf", "um.xlsx"}));
    QStringList deixados;
    // Hidden and system entries are asked for because settings usually go into dot folders such as
    // .config, which a plain listing would skip. Empty folders count as leftovers too.
    QDirIterator it(casa.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        deixados << QDir(casa.path()).relativeFilePath(it.next());
    }
#ifdef Q_OS_WIN
    // Where QSettings(UserScope, "QtProject") writes on Windows.
    const bool deixou_no_registro = chave_existe(registro.caminho + "\\Software\\QtProject");
    if (casa_vazia) {
        QVERIFY2(deixados.isEmpty(), qPrintable(deixados.join(", ")));
        QVERIFY(!deixou_no_registro);
    } else {
        QVERIFY(deixou_no_registro);
    }
#else
    if (casa_vazia) {
        QVERIFY2(deixados.isEmpty(), qPrintable(deixados.join(", ")));
    } else {
        // Looks for this one entry and ignores the others, since the comparison needs proof of a
        // trace and not an exact list of what Qt writes.
        QVERIFY2(deixados.contains("config/QtProject.conf"), qPrintable(deixados.join(", ")));
    }
#endif
}

void TesteDialogoSalvar::dialogo_de_salvar_data() {
    // Names typed one after another into the same dialog. All but the last must leave it open:
    // with "sub" then "x", the first enters the folder and the second is saved there, giving
    // sub/x.xlsx.
    QTest::addColumn<QStringList>("digitado");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sem extensão") << QStringList{"jogos"} << "jogos.xlsx";
    QTest::newRow("com a extensão") << QStringList{"jogos.xlsx"} << "jogos.xlsx";
    // A name that already has some extension gets no second one: jogos.v2 does not become
    // jogos.v2.xlsx.
    QTest::newRow("outra extensão fica") << QStringList{"jogos.v2"} << "jogos.v2";
    QTest::newRow("subpasta no nome") << QStringList{"sub/jogos"} << "sub/jogos.xlsx";
    QTest::newRow("uma pasta abre a pasta") << QStringList{"sub", "x"} << "sub/x.xlsx";
    QTest::newRow("pasta inexistente pede outro nome")
        << QStringList{"nada/jogos", "jogos"} << "jogos.xlsx";
    QTest::newRow("nome vazio não fecha") << QStringList{"  ", "a"} << "a.xlsx";
}

void TesteDialogoSalvar::dialogo_de_salvar() {
    QFETCH(QStringList, digitado);
    QFETCH(QString, esperado);
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("sub"));
    DialogoSalvar dialogo(nullptr, pasta.path(), "xlsx");
    dialogo.show();
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    QVERIFY(nome);
    for (const QString& texto : digitado) {
        // Warnings about a missing folder are answered at once.
        QTimer::singleShot(0, [] {
            // The timer is queued before the key press because a message box runs its own event
            // loop inside keyClick, which would not return until someone answered. When no box
            // appears, this finds none and does nothing.
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caixa->accept();
            }
        });
        nome->setFocus();
        nome->setText(texto);
        QTest::keyClick(nome, Qt::Key_Return);
        // Lets a timer that met no box run now, so that it cannot fire during the next name.
        QApplication::processEvents();
    }
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    QCOMPARE(dialogo.arquivo(), QDir(pasta.path()).absoluteFilePath(esperado));
    // The dialog only answers with a path; creating the file is left to whoever asked.
    QVERIFY(!QFileInfo::exists(dialogo.arquivo()));
}

void TesteDialogoSalvar::dialogo_de_salvar_lista_e_navega() {
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("sub"));
    for (const char* nome : {"a.xlsx", "b.pdf"}) {
        QFile arquivo(pasta.filePath(nome));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    DialogoSalvar dialogo(nullptr, pasta.path(), "xlsx");
    dialogo.show();
    auto* lista = dialogo.findChild<QTreeView*>("lista_arquivos");
    QVERIFY(lista);
    auto* modelo = lista->model();
    QCOMPARE(modelo->headerData(0, Qt::Horizontal).toString(), QString("Nome"));
    QCOMPARE(modelo->headerData(1, Qt::Horizontal).toString(), QString("Tamanho"));
    QCOMPARE(modelo->headerData(3, Qt::Horizontal).toString(), QString("Modificado em"));
    // Every file and folder, with no filter of file kinds.
    const auto nomes = [&] {
        QStringList vistos;
        // The root index is read again on each call, so the same lambda serves whichever folder
        // the view shows at that moment.
        for (int r = 0; r < modelo->rowCount(lista->rootIndex()); ++r) {
            vistos << modelo->index(r, 0, lista->rootIndex()).data().toString();
        }
        // Sorted so that the comparison does not depend on the order in which the view lists
        // folders and files.
        vistos.sort();
        return vistos;
    };
    // The model fills in the background, so the list may be empty or partial at first; the
    // comparison is retried until it matches or times out.
    QTRY_COMPARE(nomes(), QStringList({"a.xlsx", "b.pdf", "sub"}));

    // Enter on a folder opens it; the button above goes back.
    QModelIndex sub;
    // The row of sub depends on the view's sorting, so it is found by its text instead of a fixed
    // number.
    for (int r = 0; r < modelo->rowCount(lista->rootIndex()); ++r) {
        if (modelo->index(r, 0, lista->rootIndex()).data().toString() == "sub") {
            sub = modelo->index(r, 0, lista->rootIndex());
        }
    }
    lista->setFocus();
    lista->setCurrentIndex(sub);
    QTest::keyClick(lista, Qt::Key_Return);
    QCOMPARE(dialogo.pasta(), QDir(pasta.filePath("sub")).absolutePath());
    // Enter can also press a dialog's default button, so this shows that the key was used for
    // entering the folder and nothing more.
    QVERIFY(dialogo.isVisible());
    QTest::mouseClick(dialogo.findChild<QToolButton*>("btn_acima"), Qt::LeftButton);
    QCOMPARE(dialogo.pasta(), QDir(pasta.path()).absolutePath());

    // A folder typed in the folder field, then Enter, opens it without closing the dialog.
    auto* campo_pasta = dialogo.findChild<QLineEdit*>("campo_pasta");
    campo_pasta->setFocus();
    campo_pasta->setText(pasta.filePath("sub"));
    QTest::keyClick(campo_pasta, Qt::Key_Return);
    QCOMPARE(dialogo.pasta(), QDir(pasta.filePath("sub")).absolutePath());
    QVERIFY(dialogo.isVisible());
    // Zero is QDialog::Rejected and also the value before any answer, so it rules out an accepted
    // dialog but cannot tell a cancelled one from an open one. The visibility check above covers
    // that.
    QCOMPARE(dialogo.result(), 0);
}

void TesteDialogoSalvar::dialogo_de_salvar_pergunta_antes_de_substituir() {
    QTemporaryDir pasta;
    QFile existente(pasta.filePath("jogos.pdf"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();
    // Each answer gets a dialog of its own. The file stays in place through both passes, so the
    // question must come up each time.
    for (const bool substituir : {false, true}) {
        DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
        dialogo.show();
        QString pergunta;
        QTimer::singleShot(0, [&] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                pergunta = caixa->text();
                caixa->button(substituir ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
        nome->setFocus();
        nome->setText("jogos");
        QTest::keyClick(nome, Qt::Key_Return);
        QCOMPARE(pergunta, QString("O arquivo jogos.pdf já existe. Deseja substituí-lo?"));
        QCOMPARE(dialogo.result(), substituir ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // After a No, result() reads Rejected just as it would for a cancelled dialog; only the
        // visibility shows that the user can still pick another name. The path stays empty until
        // the answer is Yes.
        QCOMPARE(dialogo.isVisible(), !substituir);
        QCOMPARE(dialogo.arquivo(), substituir ? pasta.filePath("jogos.pdf") : QString());
    }
}

void TesteDialogoSalvar::dialogo_de_salvar_enter_na_lista_pergunta_uma_vez() {
    // Enter on an existing file in the list asks once; a No leaves the dialog open.
    QTemporaryDir pasta;
    QFile existente(pasta.filePath("jogos.pdf"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    auto* lista = dialogo.findChild<QTreeView*>("lista_arquivos");
    auto* modelo = lista->model();
    // The row must be listed before it can be made current; an index taken too early would be
    // invalid, and Enter would then act on no file.
    QTRY_COMPARE(modelo->rowCount(lista->rootIndex()), 1);
    lista->setFocus();
    lista->setCurrentIndex(modelo->index(0, 0, lista->rootIndex()));
    int perguntas = 0;
    // A std::function, because the lambda has to name itself to be queued again. After one
    // question the count is 1 and the next run finds no box, which ends the chain; a second
    // question would be answered and bring the count to 2, instead of blocking the test.
    std::function<void()> responder = [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++perguntas;
            caixa->button(QMessageBox::No)->click();
            // A second question would come while the first key press is still being handled.
            QTimer::singleShot(0, responder);
        }
    };
    QTimer::singleShot(0, responder);
    QTest::keyClick(lista, Qt::Key_Return);
    // Runs the last queued responder while the variables it captured by reference still exist.
    QApplication::processEvents();
    QCOMPARE(perguntas, 1);
    QVERIFY(dialogo.isVisible());
    QCOMPARE(dialogo.arquivo(), QString());
}

void TesteDialogoSalvar::dialogo_de_salvar_usa_a_pasta_mostrada() {
    // A folder typed in the folder field and left without Enter is still where the file goes.
    QTemporaryDir pasta;
    QVERIFY(QDir(pasta.path()).mkdir("outra"));
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    auto* campo_pasta = dialogo.findChild<QLineEdit*>("campo_pasta");
    // Setting the text sends no Enter, so the dialog has to take the folder from the field when
    // Save is clicked.
    campo_pasta->setText(pasta.filePath("outra"));
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    nome->setFocus();
    nome->setText("jogos");
    QTest::mouseClick(dialogo.findChild<QPushButton*>("btn_salvar"), Qt::LeftButton);
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    QCOMPARE(dialogo.arquivo(), QDir(pasta.filePath("outra")).absoluteFilePath("jogos.pdf"));
}

// The question before replacing a file, with Qt's own Yes and No, in Portuguese.
void TesteDialogoSalvar::pergunta_de_substituir_em_portugues() {
    QTemporaryDir pasta;
    QFile existente(pasta.filePath("jogos.xlsx"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();
    DialogoSalvar dialogo(nullptr, pasta.path(), "xlsx");
    dialogo.show();
    QStringList botoes;
    QStringList achadas;
    QTimer::singleShot(0, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* botao : caixa->buttons()) {
                botoes << sem_atalho(botao->text());
            }
            // Texts are gathered while the box is open, since it is gone by the time keyClick
            // returns.
            achadas = ingles_em(caixa);
            caixa->button(QMessageBox::No)->click();
        }
    });
    auto* nome = dialogo.findChild<QLineEdit*>("campo_nome");
    nome->setFocus();
    nome->setText("jogos");
    QTest::keyClick(nome, Qt::Key_Return);
    // The order of Yes and No varies with the platform's button layout, so the texts are sorted
    // before comparing.
    botoes.sort();
    QCOMPARE(botoes, QStringList({"Não", "Sim"}));
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(" | ")));
}

void TesteDialogoSalvar::caixas_em_portugues_data() {
    QTest::addColumn<QString>("tipo");
    QTest::newRow("erro") << "erro";
    QTest::newRow("aviso") << "aviso";
    QTest::newRow("informacao") << "informacao";
}

// The program's boxes, as the window shows them, with Qt's own button.
void TesteDialogoSalvar::caixas_em_portugues() {
    QFETCH(QString, tipo);
    DialogosQt dialogos;
    QStringList botoes;
    QStringList achadas;
    // Each box blocks its caller until closed, so the answer has to be queued before the box is
    // opened.
    QTimer::singleShot(0, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* botao : caixa->buttons()) {
                botoes << sem_atalho(botao->text());
            }
            achadas = ingles_em(caixa);
            caixa->accept();
        }
    });
    if (tipo == "erro") {
        dialogos.erro(nullptr, "Erro", "Insira dezenas válidas.");
    } else if (tipo == "aviso") {
        dialogos.aviso(nullptr, "Aviso", "Erro ao gerar: Verifique os campos.");
    } else {
        dialogos.informacao(nullptr, "OK", "PDF Salvo!");
    }
    // One button also proves that the timer reached the box. Had it found none, the list of
    // English texts would be empty and the next check would pass without having looked at
    // anything.
    QCOMPARE(botoes.size(), 1);
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(" | ")));
}

// The dialog itself: its own texts, the file list's columns and what Qt names for a screen
// reader.
void TesteDialogoSalvar::dialogo_de_salvar_em_portugues() {
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath("jogos.pdf"));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    auto* lista = dialogo.findChild<QTreeView*>("lista_arquivos");
    // Waits for the file to be listed, so that the scan covers a filled list and not just its
    // frame.
    QTRY_COMPARE(lista->model()->rowCount(lista->rootIndex()), 1);
    QStringList achadas = ingles_em(&dialogo);
    for (QLineEdit* campo : dialogo.findChildren<QLineEdit*>()) {
        // createStandardContextMenu hands ownership to the caller, so the unique_ptr frees each
        // menu after its texts are read.
        const std::unique_ptr<QMenu> menu(campo->createStandardContextMenu());
        achadas << ingles_no_menu(*menu);
    }
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(" | ")));
}

// What a screen reader says of the dialog's two fields.
void TesteDialogoSalvar::campos_nomeados_para_leitor_de_tela() {
    QTemporaryDir pasta;
    DialogoSalvar dialogo(nullptr, pasta.path(), "pdf");
    dialogo.show();
    const auto nome_lido = [&dialogo](const char* campo) {
        // The interface belongs to Qt and is not deleted here. If there is none, the lambda
        // returns an empty string, so the comparison fails instead of crashing.
        QAccessibleInterface* acessivel =
            QAccessible::queryAccessibleInterface(dialogo.findChild<QLineEdit*>(campo));
        return acessivel ? acessivel->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nome_lido("campo_nome"), QStringLiteral("Nome do arquivo"));
    QCOMPARE(nome_lido("campo_pasta"), QStringLiteral("Pasta"));
}

// A last folder since removed opens the home folder, not a listing of nothing.
void TesteDialogoSalvar::pasta_inexistente_abre_a_pessoal() {
    QTemporaryDir pasta;
    // Never created, only named inside a folder that exists, which gives a path certain to be
    // missing. The dialog is not shown: its folder is already settled once the constructor
    // returns.
    const QString removida = pasta.filePath("removida");
    DialogoSalvar dialogo(nullptr, removida, "xlsx");
    QCOMPARE(QDir(dialogo.pasta()).absolutePath(), QDir::home().absolutePath());
}

#ifndef Q_OS_WIN
namespace {

// HOME pointed at a folder of the test's own, with no desktop folder settings, for one test.
class CasaDeTeste {
public:
    // The old values are read in the initializers, before the body overwrites them. The config
    // folder is only named, not created, so Qt finds no user-dirs.dirs there and falls back to
    // Documents under HOME. Build this object before anything that asks Qt for a user folder.
    CasaDeTeste()
        : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")),
          tinha_config_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("HOME", casa_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", casa_.filePath("config").toLocal8Bit());
    }
    ~CasaDeTeste() {
        qputenv("HOME", home_);
        // A variable that was unset is removed again, because set but empty is a different state
        // from unset. The body runs before the members are destroyed, so the environment is
        // restored before the temporary folder is deleted.
        if (tinha_config_) {
            qputenv("XDG_CONFIG_HOME", config_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would restore the environment a second time, possibly in the middle of another test.
    CasaDeTeste(const CasaDeTeste&) = delete;
    CasaDeTeste& operator=(const CasaDeTeste&) = delete;

    QString caminho(const QString& nome = {}) const {
        // cleanPath drops the trailing slash, so an empty name gives the home folder itself:
        // /tmp/x/ becomes /tmp/x. That lets the result be compared directly with an
        // absolutePath().
        return QDir::cleanPath(casa_.path() + u'/' + nome);
    }

private:
    QTemporaryDir casa_;
    QByteArray home_;
    QByteArray config_;
    bool tinha_config_;
};

// Opens the save dialog as the window does and answers it: the folder it opened in, and the
// name typed there (none: Cancel).
struct Resposta {
    // Made absolute when the dialog is answered; it stays empty if no DialogoSalvar was met.
    QString pasta_aberta;
    std::optional<QString> escolhido;
};

Resposta salvar_respondendo(DialogosQt& dialogos, const QString& nome) {
    Resposta resposta;
    QTimer respondedor;
    // The dialog does not exist yet when the timer starts, and the call that opens it blocks until
    // it closes. The timer therefore ticks every 10 ms inside the dialog's own event loop until it
    // finds the dialog.
    QObject::connect(&respondedor, &QTimer::timeout, [&] {
        auto* dialogo = qobject_cast<DialogoSalvar*>(QApplication::activeModalWidget());
        if (!dialogo) {
            return;
        }
        // Stopped before answering, so no later tick can answer the same dialog twice.
        respondedor.stop();
        resposta.pasta_aberta = QDir(dialogo->pasta()).absolutePath();
        if (nome.isEmpty()) {
            dialogo->findChild<QPushButton*>("btn_cancelar")->click();
            return;
        }
        auto* campo = dialogo->findChild<QLineEdit*>("campo_nome");
        campo->setFocus();
        campo->setText(nome);
        dialogo->findChild<QPushButton*>("btn_salvar")->click();
    });
    respondedor.start(10);
    resposta.escolhido = dialogos.arquivo_para_salvar(nullptr, QStringLiteral("xlsx"));
    return resposta;
}

} // namespace

void TesteDialogoSalvar::primeiro_dialogo_abre_em_documentos_data() {
    QTest::addColumn<bool>("com_documentos");
    QTest::addColumn<QString>("esperada");
    QTest::newRow("com Documents") << true << "Documents";
    QTest::newRow("sem Documents, a pasta pessoal") << false << "";
}

// The first save of a session starts in the player's documents, or home where there are none,
// never in whatever folder the program was started from.
void TesteDialogoSalvar::primeiro_dialogo_abre_em_documentos() {
    QFETCH(bool, com_documentos);
    QFETCH(QString, esperada);
    const CasaDeTeste casa;
    if (com_documentos) {
        QVERIFY(QDir(casa.caminho()).mkdir("Documents"));
    }
    // Made after the home folder is redirected, so its starting folder cannot come from the real
    // user's home.
    DialogosQt dialogos;
    const Resposta resposta = salvar_respondendo(dialogos, {});
    QCOMPARE(resposta.pasta_aberta, casa.caminho(esperada));
    QVERIFY(!resposta.escolhido.has_value());
}

// The next save starts where the last one went; a cancelled one changes nothing.
void TesteDialogoSalvar::dialogo_volta_a_ultima_pasta() {
    const CasaDeTeste casa;
    QVERIFY(QDir(casa.caminho()).mkpath("Documents/sub"));
    DialogosQt dialogos;
    // A full path typed as the name moves the save into sub without walking there, and the missing
    // extension is added on the way out. One DialogosQt serves all three saves because the last
    // folder is remembered between them.
    const Resposta primeira = salvar_respondendo(dialogos, casa.caminho("Documents/sub/jogos"));
    QCOMPARE(primeira.escolhido, std::optional(casa.caminho("Documents/sub/jogos.xlsx")));
    const Resposta cancelada = salvar_respondendo(dialogos, {});
    QCOMPARE(cancelada.pasta_aberta, casa.caminho("Documents/sub"));
    QVERIFY(!cancelada.escolhido.has_value());
    // The third save repeats the check after a cancel, to show that cancelling did not move or
    // forget the folder.
    const Resposta terceira = salvar_respondendo(dialogos, {});
    QCOMPARE(terceira.pasta_aberta, casa.caminho("Documents/sub"));
}
#endif

namespace {

// Qt's own file dialog, as the program used before, to compare against.
class DialogosComQFileDialog : public DialogosQt {
public:
    // Only the choice of file is replaced; the message boxes are inherited, so both runs confirm
    // their saves in the same way. Cancelling, or accepting with nothing selected, gives no path.
    std::optional<QString> arquivo_para_salvar(QWidget* pai, const QString& sufixo) override {
        QFileDialog dialogo(pai);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setDefaultSuffix(sufixo);
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialogo.selectedFiles().constFirst();
    }
};

// Two saves through the real dialogs, answered by a timer as a user would: type a name, press
// Enter, close the confirmation.
int salvar_de_verdade(const QString& modo, const QString& destino) {
    auto fonte = std::make_shared<FonteRoteirizada>();
    fonte->enfileirar([](std::stop_token) { return historico({SORTEIO_A}); });
    DependenciasJanela dep;
    dep.fonte = fonte;
    dep.dialogos =
        modo == "qt" ? std::make_shared<DialogosComQFileDialog>() : std::make_shared<DialogosQt>();
    dep.gravador = gravador_direto();
    dep.semente = 3;
    GeradorQuinzola janela(dep);
    janela.show();
    controle<QPushButton>(janela, "btn_carregar")->click();
    // Loading finishes after the click has returned; the generate button becoming enabled is the
    // sign that the history is in. Ten seconds without it ends the run.
    if (!QTest::qWaitFor([&] { return controle<QPushButton>(janela, "btn_gerar")->isEnabled(); },
                         10000)) {
        qWarning("the history did not load");
        return 2;
    }
    controle<QLineEdit>(janela, "entry_qtd")->setText("2");
    controle<QPushButton>(janela, "btn_gerar")->click();

    // Taken in order: um for the Excel save, dois for the PDF. They carry no extension, so the
    // dialog has to add it, giving um.xlsx and dois.pdf.
    QStringList nomes{QDir(destino).filePath("um"), QDir(destino).filePath("dois")};
    QStringList confirmacoes;
    // The modal widget already dealt with, so that ticks while it is closing leave it alone. A
    // QPointer clears itself when the widget is deleted, so a new dialog at the same address is
    // not mistaken for the old one.
    QPointer<QWidget> respondido;
    QTimer respondedor;
    QObject::connect(&respondedor, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == respondido) {
            return;
        }
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            confirmacoes << caixa->text();
            respondido = caixa;
            caixa->accept();
            return;
        }
        auto* campo = modal->findChild<QLineEdit*>(modo == "qt" ? "fileNameEdit" : "campo_nome");
        if (campo && !nomes.isEmpty()) {
            respondido = modal;
            campo->setFocus();
            campo->setText(nomes.takeFirst());
            QTest::keyClick(campo, Qt::Key_Return);
        }
    });
    respondedor.start(20);
    // Each click must return only after its file dialog and confirmation have closed, since the
    // timer is stopped and the texts compared right after the second one.
    controle<QPushButton>(janela, "btn_excel")->click();
    controle<QPushButton>(janela, "btn_pdf")->click();
    respondedor.stop();
    // The exact list is required, so an error box or a question about replacing a file would add
    // its text and fail the run.
    if (confirmacoes != QStringList{"Salvo!", "PDF Salvo!"}) {
        qWarning("confirmations: %s", qPrintable(confirmacoes.join(" | ")));
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // Before Qt reads or writes anything of the user's.
    if (qEnvironmentVariableIsSet(VARIAVEL_REGISTRO) &&
        !redirecionar_usuario(qEnvironmentVariable(VARIAVEL_REGISTRO))) {
        qWarning("could not redirect HKEY_CURRENT_USER");
        return 4;
    }
#endif
    QApplication app(argc, argv);
    preparar_aplicacao(app);
    // Checked after the common setup, so the child saves under the same application settings as
    // the tests. Returning here also keeps the child from running the tests and starting children
    // of its own.
    if (qEnvironmentVariableIsSet(VARIAVEL_FILHO)) {
        return salvar_de_verdade(qEnvironmentVariable(VARIAVEL_FILHO),
                                 qEnvironmentVariable(VARIAVEL_DESTINO));
    }
    TesteDialogoSalvar teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_dialogo_salvar.moc"
