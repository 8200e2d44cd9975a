// The peak memory of one whole load, as the program runs it: the download through FonteHttps
// from a server on 127.0.0.1, the read of the workbook, the summary and both lookups built on a
// worker thread, then the outcome taken in. Each load runs in a fresh process (this program
// started again with --carga), so that its peak is its own. Two ways: "nua", the load alone
// (carregar_dados on a thread, the outcome moved into what the window keeps), and "janela", the
// program's own window (offscreen) pressing its load button, with Qt and the window counted.
//
// The answer is served three ways: with its Content-Length, in chunks with no length (the
// buffer cannot be sized in advance), and gzip-encoded (the length announced is the compressed
// one). The workbook's bytes stay in a file, so the server holds none of them in memory; each
// request is answered on a thread of its own, so loads that overlap download at once.
// BM_memoria_de_cinco_cargas presses the window's button five times in a row, at once or 300 ms
// apart, each press while the loads before it still run.
// Runs offscreen: bench_carga [--benchmark_filter=...]

#include "app/dialogos.h"
#include "app/gerador_quinzola.h"
#include "app/memoria.h"
#include "app/tema.h"
#include "app/textos.h"
#include "history/carga.h"
#include "history/https/fonte_https.h"
#include "history/xlsx/leitor_xlsx.h"
#include "memoria_processo.h"
#include "planilhas_teste.h"
#include "principal_bench.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// ---- The child: one load, and what it cost. ----

using quinzola::bench::status_kb;

// What the window keeps of a load.
struct Janela {
    quinzola::TabelaHistorico historico;
    std::vector<std::string> colunas;
    quinzola::SorteiosAnteriores sorteios;
    quinzola::IndiceConferencia indice;
};

// As the window applies a load: lookups swapped, table and columns moved.
bool aplicar(Janela& janela, quinzola::ResultadoCarga resultado) {
    auto* sucesso = std::get_if<quinzola::CargaSucesso>(&resultado);
    if (sucesso == nullptr) {
        return false;
    }
    std::swap(janela.sorteios, sucesso->sorteios);
    std::swap(janela.indice, sucesso->indice);
    janela.historico = std::move(sucesso->historico);
    janela.colunas = std::move(sucesso->colunas);
    return true;
}

quinzola::OpcoesTransporte opcoes_da_carga(const char* url) {
    quinzola::OpcoesTransporte opcoes;
    opcoes.url = url;
    opcoes.permitir_http_local = true;
    opcoes.repeticao.max_tentativas = 1;
    opcoes.tempo_total_s = 120;
    return opcoes;
}

// What a load reports: "<VmRSS before> <VmHWM> <accepted> <rows>" (KB), then the failure.
int relatar(long inicio, bool aceita, std::size_t linhas, const std::string& falha) {
    const long pico = status_kb("VmHWM:");
    std::printf("%ld %ld %d %zu\n%s\n", inicio, pico, aceita ? 1 : 0, linhas, falha.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The load alone. A load after the first keeps the first one's table, as the window does while
// it reloads.
int carga_nua(const char* url, int vezes) {
    quinzola::FonteHttps fonte(opcoes_da_carga(url));
    const long inicio = status_kb("VmRSS:");
    Janela janela;
    bool aceita = false;
    std::string falha;
    for (int i = 0; i < vezes; ++i) {
        quinzola::ResultadoCarga resultado;
        std::jthread trabalhador(
            [&](std::stop_token parar) { resultado = quinzola::carregar_dados(fonte, parar); });
        trabalhador.join();
        if (auto* f = std::get_if<quinzola::CargaFalha>(&resultado)) {
            falha = f->mensagem;
        }
        aceita = aplicar(janela, std::move(resultado));
    }
    return relatar(inicio, aceita, janela.historico.num_linhas(), falha);
}

class DialogosAnotados : public quinzola::Dialogos {
public:
    int erros = 0;
    QString ultimo_erro;
    void erro(QWidget*, const QString&, const QString& texto) override {
        ++erros;
        ultimo_erro = texto;
    }
    void aviso(QWidget*, const QString&, const QString&) override {}
    void informacao(QWidget*, const QString&, const QString&) override {}
    std::optional<QString> arquivo_para_salvar(QWidget*, const QString&) override { return {}; }
};

// Waits until the window shows an outcome: the summary in place of the connecting text, or an
// error box past the `erros` already shown.
bool esperar_resultado(const quinzola::GeradorQuinzola& janela, const DialogosAnotados& dialogos,
                       int erros) {
    return QTest::qWaitFor(
        [&] {
            return dialogos.erros > erros || janela.findChild<QLabel*>("label_stats")->text() !=
                                                 QString(quinzola::textos::CONECTANDO);
        },
        120'000);
}

// Windows drawn off screen, unless the caller chose a platform.
void tela_invisivel() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The program's window over the HTTPS source at `url`, its boxes going to `dialogos`, shown
// and painted once.
std::unique_ptr<quinzola::GeradorQuinzola>
janela_da_carga(const char* url, std::shared_ptr<quinzola::Dialogos> dialogos) {
    quinzola::DependenciasJanela dependencias;
    dependencias.fonte = std::make_shared<quinzola::FonteHttps>(opcoes_da_carga(url));
    dependencias.dialogos = std::move(dialogos);
    dependencias.semente = 1;
    auto janela = std::make_unique<quinzola::GeradorQuinzola>(std::move(dependencias));
    janela->show();
    QApplication::processEvents();
    return janela;
}

// The program's window pressing its load button, once per load; with `intervalo_ms` at 0 or
// more, `vezes` presses that far apart, each while the loads before it still run.
int carga_na_janela(int argc, char** argv, const char* url, int vezes, int intervalo_ms) {
    tela_invisivel();
    QApplication app(argc, argv);
    quinzola::aplicar_tema_escuro(app);
    auto dialogos = std::make_shared<DialogosAnotados>();
    const auto propria = janela_da_carga(url, dialogos);
    auto& janela = *propria;
    const long inicio = status_kb("VmRSS:");
    bool aceita = false;
    if (intervalo_ms >= 0) {
        for (int i = 0; i < vezes; ++i) {
            if (i > 0) {
                QTest::qWait(intervalo_ms);
            }
            janela.findChild<QPushButton*>("btn_carregar")->click();
        }
        if (!esperar_resultado(janela, *dialogos, 0)) {
            return 1;
        }
        // Loads that overlap may still be under way; give them time to end.
        QTest::qWait(3000);
        aceita = dialogos->erros == 0;
    } else {
        for (int i = 0; i < vezes; ++i) {
            const int erros = dialogos->erros;
            janela.findChild<QPushButton*>("btn_carregar")->click();
            if (!esperar_resultado(janela, *dialogos, erros)) {
                return 1;
            }
            aceita = dialogos->erros == erros;
        }
    }
    const auto& historico = janela.estado().historico();
    const std::size_t linhas = historico ? historico->num_linhas() : 0;
    return relatar(inicio, aceita, linhas, dialogos->ultimo_erro.toStdString());
}

// Boxes shown for real, by the program's own dialogs, each closed once it is up, so whatever a
// box leaves behind in Qt's caches stays to be counted.
class DialogosMostrados : public DialogosAnotados {
public:
    void erro(QWidget* pai, const QString& titulo, const QString& texto) override {
        DialogosAnotados::erro(pai, titulo, texto);
        QTimer::singleShot(0, [] {
            if (QWidget* caixa = QApplication::activeModalWidget()) {
                caixa->close();
            }
        });
        quinzola::DialogosQt().erro(pai, titulo, texto);
    }
};

// A long session: `vezes` loads one after the other, every other one a failure shown in a box.
// Reports "<VmRSS after 50 loads> <VmRSS after all> <boxes> <loads>" (KB).
int sessao_na_janela(int argc, char** argv, const char* url, int vezes) {
    tela_invisivel();
    QApplication app(argc, argv);
    // As the program's own main sets the process up.
    quinzola::preparar_memoria_do_processo();
    quinzola::aplicar_tema_escuro(app);
    auto dialogos = std::make_shared<DialogosMostrados>();
    const auto propria = janela_da_carga(url, dialogos);
    auto& janela = *propria;
    long depois_de_50 = -1;
    for (int i = 0; i < vezes; ++i) {
        const int erros = dialogos->erros;
        janela.findChild<QPushButton*>("btn_carregar")->click();
        if (!esperar_resultado(janela, *dialogos, erros)) {
            return 1;
        }
        QApplication::processEvents();
        if (i + 1 == 50) {
            depois_de_50 = status_kb("VmRSS:");
        }
    }
    std::printf("%ld %ld %d %d\n\n", depois_de_50, status_kb("VmRSS:"), dialogos->erros, vezes);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// ---- The parent: the server and the measure. ----

// ALTERNANDO: every other answer is not a workbook at all, so half the loads fail.
enum class Envio { COM_TAMANHO, EM_PEDACOS, GZIP, ALTERNANDO };

// A file that removes itself.
struct ArquivoTemporario {
    std::string caminho;
    std::size_t tamanho = 0;
    ~ArquivoTemporario() {
        if (!caminho.empty()) {
            std::remove(caminho.c_str());
        }
    }
};

bool gravar(const std::string& caminho, std::string_view bytes) {
    std::ofstream saida(caminho, std::ios::binary);
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(saida);
}

std::optional<std::string> em_gzip(std::string_view bytes) {
    z_stream z{};
    // 16 + 15: a gzip wrapper around the deflate stream.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int rc = deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        return std::nullopt;
    }
    return saida;
}

bool escrever_tudo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Answers one request on `conexao` with the file's bytes, then closes it. A client that goes away
// early (a load stopped by a later press) just ends the answer.
void servir_conexao(int conexao, const ArquivoTemporario& arquivo, Envio envio, bool estragada) {
    std::string pedido;
    char buffer[64 * 1024];
    while (pedido.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(conexao, buffer, sizeof buffer, 0);
        if (n <= 0) {
            close(conexao);
            return;
        }
        pedido.append(buffer, static_cast<std::size_t>(n));
    }
    if (estragada) {
        escrever_tudo(conexao, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 23\r\n\r\n"
                               "isto nao e uma planilha");
        close(conexao);
        return;
    }
    std::string cabecalho = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: "
                            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\r\n";
    if (envio == Envio::EM_PEDACOS) {
        cabecalho += "Transfer-Encoding: chunked\r\n";
    } else {
        cabecalho += "Content-Length: " + std::to_string(arquivo.tamanho) + "\r\n";
    }
    if (envio == Envio::GZIP) {
        cabecalho += "Content-Encoding: gzip\r\n";
    }
    cabecalho += "\r\n";
    bool ok = escrever_tudo(conexao, cabecalho);
    const int fd = open(arquivo.caminho.c_str(), O_RDONLY | O_CLOEXEC);
    ok = ok && fd >= 0;
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        const std::string_view pedaco(buffer, static_cast<std::size_t>(n));
        if (envio == Envio::EM_PEDACOS) {
            char tamanho[32];
            std::snprintf(tamanho, sizeof tamanho, "%zx\r\n", pedaco.size());
            ok = escrever_tudo(conexao, tamanho) && escrever_tudo(conexao, pedaco) &&
                 escrever_tudo(conexao, "\r\n");
        } else {
            ok = escrever_tudo(conexao, pedaco);
        }
    }
    if (ok && envio == Envio::EM_PEDACOS) {
        escrever_tudo(conexao, "0\r\n\r\n");
    }
    if (fd >= 0) {
        close(fd);
    }
    close(conexao);
}

// Answers every request, each on a thread of its own so that overlapping loads download at
// once, until the child ends (or ten minutes pass).
void atender(int ouvinte, const ArquivoTemporario& arquivo, Envio envio, pid_t filho) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    std::vector<std::thread> conexoes;
    std::size_t atendidas = 0;
    const auto vivo = [filho] {
        // Looked at without reaping it: its resource use is read when it is waited for.
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(filho), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    };
    while (vivo() && std::chrono::steady_clock::now() < limite) {
        pollfd p{ouvinte, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            const int conexao = accept4(ouvinte, nullptr, nullptr, SOCK_CLOEXEC);
            if (conexao >= 0) {
                const bool estragada = envio == Envio::ALTERNANDO && atendidas % 2 == 1;
                ++atendidas;
                conexoes.emplace_back(servir_conexao, conexao, std::cref(arquivo), envio,
                                      estragada);
            }
        }
    }
    for (auto& conexao : conexoes) {
        conexao.join();
    }
}

struct Medida {
    bool terminou = false;
    std::string relato;
    long maxrss_kb = 0;
    long inicio_kb = 0;
    long hwm_kb = 0;
    bool aceita = false;
    std::size_t linhas = 0;
    std::string falha;
};

std::string programa;

Medida medir(const char* modo, const ArquivoTemporario& arquivo, Envio envio, int vezes,
             int intervalo_ms) {
    Medida medida;
    const int ouvinte = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (ouvinte < 0 ||
        bind(ouvinte, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(ouvinte, 4) != 0 ||
        getsockname(ouvinte, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        if (ouvinte >= 0) {
            close(ouvinte);
        }
        return medida;
    }
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(endereco.sin_port)) + "/planilha.xlsx";
    const std::string num_vezes = std::to_string(vezes);
    const std::string intervalo = std::to_string(intervalo_ms);
    int canal[2];
    if (pipe2(canal, O_CLOEXEC) != 0) {
        close(ouvinte);
        return medida;
    }
    // The parent holds little at the fork, so the peak the child inherits is far below its own.
    malloc_trim(0);
    const pid_t filho = fork();
    if (filho == 0) {
        dup2(canal[1], STDOUT_FILENO);
        execl(programa.c_str(), programa.c_str(), "--carga", modo, url.c_str(), num_vezes.c_str(),
              intervalo.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(canal[1]);
    if (filho < 0) {
        close(canal[0]);
        close(ouvinte);
        return medida;
    }
    atender(ouvinte, arquivo, envio, filho);
    close(ouvinte);
    std::string relato;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(canal[0], buffer, sizeof buffer)) > 0) {
        relato.append(buffer, static_cast<std::size_t>(n));
    }
    close(canal[0]);
    int estado = 0;
    rusage uso{};
    if (wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        return medida;
    }
    medida.relato = relato;
    int aceita = 0;
    if (std::sscanf(relato.c_str(), "%ld %ld %d %zu", &medida.inicio_kb, &medida.hwm_kb, &aceita,
                    &medida.linhas) != 4) {
        return medida;
    }
    const std::size_t quebra = relato.find('\n');
    medida.falha = relato.substr(quebra + 1);
    while (!medida.falha.empty() && medida.falha.back() == '\n') {
        medida.falha.pop_back();
    }
    medida.aceita = aceita != 0;
    // Linux gives ru_maxrss in KB.
    medida.maxrss_kb = uso.ru_maxrss;
    medida.terminou = true;
    return medida;
}

const std::size_t MAX_DOWNLOAD = quinzola::OpcoesTransporte{}.max_corpo;

// The workbook and its gzip form, each in a file.
struct Caso {
    ArquivoTemporario cru;
    ArquivoTemporario comprimido;
};

const Caso* caso(const std::string& nome) {
    static std::map<std::string, Caso> feitos;
    static const std::map<std::string, std::function<std::string()>> construtores{
        {"xfd1_a1200", [] { return quinzola::teste::planilha_xfd1_a1200(); }},
        {"elementos_vazios", [] { return quinzola::teste::planilha_elementos_vazios(7'500'000); }},
        {"densa_50mb",
         [] {
             return quinzola::teste::planilha_densa(MAX_DOWNLOAD, quinzola::MAX_PARTE_DESCOMPRIMIDA,
                                                    quinzola::MAX_CELULAS_PLANILHA);
         }},
        {"pior_caso_50mb",
         [] {
             // Its random filler deflates to a little more than it is, so aim a little lower.
             return quinzola::teste::planilha_pior_caso(MAX_DOWNLOAD - 64u * 1024u,
                                                        quinzola::MAX_PARTE_DESCOMPRIMIDA,
                                                        quinzola::MAX_CELULAS_PLANILHA);
         }},
        {"servico_real_20000", [] { return quinzola::teste::planilha_servico_real(20'000); }},
        {"servico_real_3500", [] { return quinzola::teste::planilha_servico_real(3'500); }},
        {"numeros_enormes", [] { return quinzola::teste::planilha_numeros_enormes(100, 14'000); }},
        {"linha_sem_referencias",
         [] { return quinzola::teste::planilha_linha_sem_referencias(16'384); }},
        {"cabecalho_bola_longo",
         [] { return quinzola::teste::planilha_cabecalho_bola_longo(16'384, 1'900); }},
        {"larga_distintos", [] { return quinzola::teste::planilha_larga_distintos(16'384, 90); }},
    };
    auto achado = feitos.find(nome);
    if (achado != feitos.end()) {
        return &achado->second;
    }
    Caso& novo = feitos[nome];
    {
        const std::string bytes = construtores.at(nome)();
        // Each case is an answer the download accepts.
        if (bytes.size() > MAX_DOWNLOAD) {
            feitos.erase(nome);
            return nullptr;
        }
        const std::optional<std::string> gz = em_gzip(bytes);
        novo.cru.caminho = quinzola::teste::caminho_temporario(".xlsx");
        novo.comprimido.caminho = quinzola::teste::caminho_temporario(".xlsx.gz");
        novo.cru.tamanho = bytes.size();
        novo.comprimido.tamanho = gz ? gz->size() : 0;
        if (!gz || !gravar(novo.cru.caminho, bytes) || !gravar(novo.comprimido.caminho, *gz)) {
            feitos.erase(nome);
            return nullptr;
        }
    }
    return &novo;
}

// Counters: pico_mb, the child's peak resident memory as the system counts it (ru_maxrss of a
// fresh process: the program, its libraries and the whole load); hwm_mb, the same read from the
// child itself; inicio_mb, what it held before the load began; carga_mb, the growth the load
// caused; bytes_mb, the workbook as served; aceita and linhas, what the load gave.
void BM_memoria_da_carga(benchmark::State& estado, const char* modo, const std::string& nome,
                         Envio envio, int vezes, int intervalo_ms = -1) {
    const Caso* c = caso(nome);
    if (c == nullptr) {
        estado.SkipWithError("não foi possível montar a planilha dentro do limite do download");
        return;
    }
    const ArquivoTemporario& arquivo = envio == Envio::GZIP ? c->comprimido : c->cru;
    Medida medida;
    for (auto _ : estado) {
        medida = medir(modo, arquivo, envio, vezes, intervalo_ms);
    }
    if (!medida.terminou) {
        estado.SkipWithError("a carga não terminou");
        return;
    }
    constexpr double MB = 1024.0;
    estado.counters["pico_mb"] = static_cast<double>(medida.maxrss_kb) / MB;
    estado.counters["hwm_mb"] = static_cast<double>(medida.hwm_kb) / MB;
    estado.counters["inicio_mb"] = static_cast<double>(medida.inicio_kb) / MB;
    estado.counters["carga_mb"] = static_cast<double>(medida.hwm_kb - medida.inicio_kb) / MB;
    estado.counters["bytes_mb"] = static_cast<double>(c->cru.tamanho) / (MB * MB);
    estado.counters["aceita"] = medida.aceita ? 1.0 : 0.0;
    estado.counters["linhas"] = static_cast<double>(medida.linhas);
    if (!medida.falha.empty()) {
        estado.SetLabel(medida.falha.substr(0, 100));
    }
}

// Counters: rss_50_mb and rss_fim_mb, the window's resident memory after 50 loads and after all
// of them (half failures, each shown in a real box); crescimento_mb, the difference.
void BM_memoria_de_uma_sessao(benchmark::State& estado, int vezes) {
    const Caso* c = caso("servico_real_3500");
    if (c == nullptr) {
        estado.SkipWithError("não foi possível montar a planilha");
        return;
    }
    Medida medida;
    for (auto _ : estado) {
        medida = medir("sessao", c->cru, Envio::ALTERNANDO, vezes, -1);
    }
    long depois_de_50 = 0;
    long no_fim = 0;
    int erros = 0;
    int cargas = 0;
    if (!medida.terminou || std::sscanf(medida.relato.c_str(), "%ld %ld %d %d", &depois_de_50,
                                        &no_fim, &erros, &cargas) != 4) {
        estado.SkipWithError("a sessão não terminou");
        return;
    }
    constexpr double MB = 1024.0;
    estado.counters["rss_50_mb"] = static_cast<double>(depois_de_50) / MB;
    estado.counters["rss_fim_mb"] = static_cast<double>(no_fim) / MB;
    estado.counters["crescimento_mb"] = static_cast<double>(no_fim - depois_de_50) / MB;
    estado.counters["caixas"] = erros;
    estado.counters["cargas"] = cargas;
}

void registrar() {
    const std::pair<const char*, Envio> envios[] = {{"com_tamanho", Envio::COM_TAMANHO},
                                                    {"em_pedacos", Envio::EM_PEDACOS},
                                                    {"gzip", Envio::GZIP}};
    for (const char* modo : {"nua", "janela"}) {
        for (const char* nome : {"xfd1_a1200", "elementos_vazios", "densa_50mb", "pior_caso_50mb",
                                 "servico_real_20000"}) {
            for (const auto& [rotulo, envio] : envios) {
                benchmark::RegisterBenchmark(
                    ("BM_memoria_da_carga/" + std::string(modo) + "/" + nome + "/" + rotulo)
                        .c_str(),
                    [modo, nome, envio](benchmark::State& estado) {
                        BM_memoria_da_carga(estado, modo, nome, envio, 1);
                    })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        // The hostile shapes: what they cost is the read, however they are sent.
        for (const char* nome : {"numeros_enormes", "linha_sem_referencias", "cabecalho_bola_longo",
                                 "larga_distintos"}) {
            benchmark::RegisterBenchmark(
                ("BM_memoria_da_carga/" + std::string(modo) + "/" + nome + "/com_tamanho").c_str(),
                [modo, nome](benchmark::State& estado) {
                    BM_memoria_da_carga(estado, modo, nome, Envio::COM_TAMANHO, 1);
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
        // A second load while the first one's table is still held.
        for (const char* nome : {"densa_50mb", "pior_caso_50mb"}) {
            benchmark::RegisterBenchmark(
                ("BM_memoria_da_recarga/" + std::string(modo) + "/" + nome + "/em_pedacos").c_str(),
                [modo, nome](benchmark::State& estado) {
                    BM_memoria_da_carga(estado, modo, nome, Envio::EM_PEDACOS, 2);
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Five presses in a row, each while the loads before it still run: at once, and 300 ms
    // apart (each earlier load then caught in the middle of its download or its read).
    for (const char* nome : {"densa_50mb", "pior_caso_50mb"}) {
        for (const int intervalo : {0, 300}) {
            benchmark::RegisterBenchmark(("BM_memoria_de_cinco_cargas/janela/" + std::string(nome) +
                                          "/" + std::to_string(intervalo) + "ms")
                                             .c_str(),
                                         [nome, intervalo](benchmark::State& estado) {
                                             BM_memoria_da_carga(estado, "janela", nome,
                                                                 Envio::COM_TAMANHO, 5, intervalo);
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // A long session of loads, every other one failing.
    benchmark::RegisterBenchmark(
        "BM_memoria_de_uma_sessao/janela/1000_cargas",
        [](benchmark::State& estado) { BM_memoria_de_uma_sessao(estado, 1000); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--carga") == 0) {
        const int vezes = std::atoi(argv[4]);
        if (std::strcmp(argv[2], "sessao") == 0) {
            return sessao_na_janela(argc, argv, argv[3], vezes);
        }
        if (std::strcmp(argv[2], "janela") == 0) {
            return carga_na_janela(argc, argv, argv[3], vezes, std::atoi(argv[5]));
        }
        return carga_nua(argv[3], vezes);
    }
    // Started again by path, so the child runs this very program.
    char caminho[4096];
    const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    if (n <= 0) {
        std::fprintf(stderr, "não foi possível achar o próprio programa\n");
        return 1;
    }
    programa.assign(caminho, static_cast<std::size_t>(n));
    registrar();
    return quinzola::bench::rodar_benchmarks(argc, argv);
}
