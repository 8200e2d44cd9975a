#include "leitor_xlsx.h"

#include "fonte_resultados.h"

#include <pugixml.hpp>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quinzola {

namespace {

[[noreturn]] void invalida(std::string_view detalhe) {
    std::string mensagem = "os dados recebidos não são uma planilha válida (";
    mensagem.append(detalhe);
    mensagem += ')';
    throw ErroFonte(mensagem);
}

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return minuscula(x) == minuscula(y);
           });
}

bool termina_com(std::string_view texto, std::string_view fim) {
    return texto.size() >= fim.size() && texto.substr(texto.size() - fim.size()) == fim;
}

// The zip, read straight from the buffer through minizip's IO callbacks.

struct Memoria {
    const char* dados = nullptr;
    ZPOS64_T tamanho = 0;
    ZPOS64_T pos = 0;
};

voidpf ZCALLBACK abrir_memoria(voidpf opaque, const void*, int modo) {
    if ((modo & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    auto* memoria = static_cast<Memoria*>(opaque);
    memoria->pos = 0;
    return memoria;
}

uLong ZCALLBACK ler_memoria(voidpf, voidpf fluxo, void* destino, uLong tamanho) {
    auto* memoria = static_cast<Memoria*>(fluxo);
    const ZPOS64_T resta = memoria->tamanho - memoria->pos;
    const auto n = static_cast<uLong>(std::min<ZPOS64_T>(tamanho, resta));
    if (n > 0) {
        std::memcpy(destino, memoria->dados + memoria->pos, n);
    }
    memoria->pos += n;
    return n;
}

uLong ZCALLBACK escrever_memoria(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK posicao_memoria(voidpf, voidpf fluxo) {
    return static_cast<Memoria*>(fluxo)->pos;
}

long ZCALLBACK buscar_memoria(voidpf, voidpf fluxo, ZPOS64_T deslocamento, int origem) {
    auto* memoria = static_cast<Memoria*>(fluxo);
    ZPOS64_T base = 0;
    switch (origem) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = memoria->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = memoria->tamanho;
        break;
    default:
        return -1;
    }
    if (deslocamento > memoria->tamanho - base) {
        return -1;
    }
    memoria->pos = base + deslocamento;
    return 0;
}

int ZCALLBACK fechar_memoria(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK erro_memoria(voidpf, voidpf) {
    return 0;
}

// Part names compare without case, as in the package format; backslashes count as slashes.
std::string chave_parte(std::string_view nome) {
    std::string chave;
    chave.reserve(nome.size());
    for (const char c : nome) {
        chave += c == '\\' ? '/' : minuscula(c);
    }
    while (!chave.empty() && chave.front() == '/') {
        chave.erase(chave.begin());
    }
    return chave;
}

bool parece_html(std::string_view bytes) {
    std::string_view inicio = bytes.substr(0, 1024);
    if (inicio.substr(0, 3) == "\xEF\xBB\xBF") {
        inicio.remove_prefix(3);
    }
    const auto primeiro = inicio.find_first_not_of(" \t\r\n");
    if (primeiro == std::string_view::npos || inicio[primeiro] != '<') {
        return false;
    }
    const std::string baixo = chave_parte(inicio);
    return baixo.find("<html") != std::string::npos || baixo.find("<!doctype") != std::string::npos;
}

class Pacote {
public:
    explicit Pacote(std::string_view bytes) {
        memoria_.dados = bytes.data();
        memoria_.tamanho = bytes.size();
        funcoes_.zopen64_file = abrir_memoria;
        funcoes_.zread_file = ler_memoria;
        funcoes_.zwrite_file = escrever_memoria;
        funcoes_.ztell64_file = posicao_memoria;
        funcoes_.zseek64_file = buscar_memoria;
        funcoes_.zclose_file = fechar_memoria;
        funcoes_.zerror_file = erro_memoria;
        funcoes_.opaque = &memoria_;
        if (bytes.empty()) {
            invalida("nenhum dado recebido");
        }
        zip_.reset(unzOpen2_64("memoria", &funcoes_));
        if (!zip_) {
            if (parece_html(bytes)) {
                invalida("recebida uma página HTML");
            }
            invalida(bytes.substr(0, 2) == "PK" ? "arquivo zip incompleto ou corrompido"
                                                : "não é um arquivo zip");
        }
        listar();
    }

    Pacote(const Pacote&) = delete;
    Pacote& operator=(const Pacote&) = delete;

    // The part's bytes, or nothing when the package has no such part.
    std::optional<std::string> ler(std::string_view nome, std::size_t max_parte) {
        const auto achada = entradas_.find(chave_parte(nome));
        if (achada == entradas_.end()) {
            return std::nullopt;
        }
        if (unzGoToFilePos64(zip_.get(), &achada->second) != UNZ_OK) {
            invalida("arquivo zip corrompido");
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            invalida("arquivo zip corrompido");
        }
        if ((info.flag & 1u) != 0) {
            invalida("planilha protegida por senha");
        }
        if (info.uncompressed_size > max_parte) {
            grande_demais(nome, max_parte);
        }
        if (unzOpenCurrentFile(zip_.get()) != UNZ_OK) {
            invalida("a parte " + std::string(nome) + " não pode ser lida");
        }
        struct Fechar {
            unzFile zip;
            bool aberto = true;
            ~Fechar() {
                if (aberto) {
                    unzCloseCurrentFile(zip);
                }
            }
        } fechar{zip_.get()};

        // The header's size is only a claim: trust it no further than the input could inflate
        // to. A right claim gives a buffer filled exactly, with no copy and no slack.
        const auto limite_razao = static_cast<ZPOS64_T>(memoria_.tamanho) * 1100u + 4096u;
        std::string saida(
            static_cast<std::size_t>(std::min<ZPOS64_T>(
                {info.uncompressed_size, static_cast<ZPOS64_T>(max_parte), limite_razao})),
            '\0');
        std::size_t usados = 0;
        for (;;) {
            if (usados == saida.size()) {
                // Full: look for more before growing, so an exact claim never grows.
                char sonda[16 * 1024];
                const int mais = unzReadCurrentFile(zip_.get(), sonda, sizeof sonda);
                if (mais < 0) {
                    invalida("a parte " + std::string(nome) + " está corrompida");
                }
                if (mais == 0) {
                    break;
                }
                const auto n = static_cast<std::size_t>(mais);
                if (n > max_parte - usados) {
                    grande_demais(nome, max_parte);
                }
                saida.resize(std::max(usados + n, std::min(max_parte, 2 * usados + 64 * 1024)));
                std::memcpy(saida.data() + usados, sonda, n);
                usados += n;
                continue;
            }
            const auto pedir =
                static_cast<unsigned>(std::min<std::size_t>(saida.size() - usados, 1u << 30));
            const int lidos = unzReadCurrentFile(zip_.get(), saida.data() + usados, pedir);
            if (lidos < 0) {
                invalida("a parte " + std::string(nome) + " está corrompida");
            }
            if (lidos == 0) {
                break;
            }
            usados += static_cast<std::size_t>(lidos);
        }
        saida.resize(usados);
        fechar.aberto = false;
        if (unzCloseCurrentFile(zip_.get()) != UNZ_OK) {
            invalida("a parte " + std::string(nome) + " está corrompida");
        }
        return saida;
    }

private:
    [[noreturn]] static void grande_demais(std::string_view nome, std::size_t max_parte) {
        invalida("a parte " + std::string(nome) + " passa de " + std::to_string(max_parte) +
                 " bytes descomprimida");
    }

    void listar() {
        int estado = unzGoToFirstFile(zip_.get());
        while (estado == UNZ_OK) {
            char nome[1024];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip_.get(), &info, nome, sizeof nome, nullptr, 0, nullptr,
                                        0) != UNZ_OK) {
                invalida("arquivo zip corrompido");
            }
            // Names too long for the buffer are no part this reader looks for.
            if (info.size_filename < sizeof nome) {
                unz64_file_pos posicao{};
                if (unzGetFilePos64(zip_.get(), &posicao) != UNZ_OK) {
                    invalida("arquivo zip corrompido");
                }
                entradas_.try_emplace(chave_parte(std::string_view(nome, info.size_filename)),
                                      posicao);
            }
            estado = unzGoToNextFile(zip_.get());
        }
        if (estado != UNZ_END_OF_LIST_OF_FILE) {
            invalida("arquivo zip corrompido");
        }
    }

    struct FecharZip {
        void operator()(void* zip) const { unzClose(zip); }
    };

    Memoria memoria_;
    zlib_filefunc64_def funcoes_{};
    std::unique_ptr<void, FecharZip> zip_;
    std::unordered_map<std::string, unz64_file_pos> entradas_;
};

// XML helpers. Elements are matched by local name, so prefixed SpreadsheetML reads the same.

constexpr unsigned OPCOES_XML = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

inline const char* nome_local(const char* nome) {
    for (const char* p = nome; *p != '\0'; ++p) {
        if (*p == ':') {
            return p + 1;
        }
    }
    return nome;
}

inline bool iguais(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The sheet's millions of checks go through here, so no library calls.
inline bool eh_elemento(const pugi::xml_node& no, const char* local) {
    return no.type() == pugi::node_element && iguais(nome_local(no.name()), local);
}

pugi::xml_node filho(const pugi::xml_node& pai, const char* local) {
    for (pugi::xml_node no = pai.first_child(); no; no = no.next_sibling()) {
        if (eh_elemento(no, local)) {
            return no;
        }
    }
    return {};
}

// Memory for the XML trees of one read. A sheet's tree is some twenty megabytes in tens of
// thousands of small blocks; fresh memory taken page by page costs more than the parse itself,
// so on Linux the trees come from one region backed by huge pages where the system allows.
class ArenaXml {
public:
    explicit ArenaXml(std::size_t tamanho) {
#ifdef __linux__
        constexpr std::size_t PAGINA_GRANDE = 2u * 1024u * 1024u;
        tamanho_ = (tamanho + PAGINA_GRANDE - 1) / PAGINA_GRANDE * PAGINA_GRANDE;
        void* regiao = mmap(nullptr, tamanho_ + PAGINA_GRANDE, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (regiao == MAP_FAILED) {
            tamanho_ = 0;
            return;
        }
        regiao_ = static_cast<char*>(regiao);
        const auto endereco = reinterpret_cast<std::uintptr_t>(regiao_);
        inicio_ = regiao_ + ((PAGINA_GRANDE - endereco % PAGINA_GRANDE) % PAGINA_GRANDE);
        madvise(inicio_, tamanho_, MADV_HUGEPAGE);
        anterior_ = atual;
        atual = this;
#else
        (void)tamanho;
#endif
    }

    ~ArenaXml() {
#ifdef __linux__
        if (regiao_ != nullptr) {
            atual = anterior_;
            munmap(regiao_, tamanho_ + 2u * 1024u * 1024u);
        }
#endif
    }

    ArenaXml(const ArenaXml&) = delete;
    ArenaXml& operator=(const ArenaXml&) = delete;

    static void* alocar(std::size_t tamanho) {
        ArenaXml* arena = atual;
        if (arena != nullptr) {
            const std::size_t alinhado = (tamanho + 15) & ~std::size_t{15};
            if (alinhado <= arena->tamanho_ - arena->usado_) {
                void* bloco = arena->inicio_ + arena->usado_;
                arena->usado_ += alinhado;
                return bloco;
            }
        }
        return std::malloc(tamanho);
    }

    static void liberar(void* bloco) {
        for (ArenaXml* arena = atual; arena != nullptr; arena = arena->anterior_) {
            if (static_cast<char*>(bloco) >= arena->inicio_ &&
                static_cast<char*>(bloco) < arena->inicio_ + arena->tamanho_) {
                // Given back all at once when the read ends.
                return;
            }
        }
        std::free(bloco);
    }

private:
    // The arenas in force on this thread, innermost first; each load reads on its own worker.
    static thread_local ArenaXml* atual;
    char* regiao_ = nullptr;
    char* inicio_ = nullptr;
    std::size_t tamanho_ = 0;
    std::size_t usado_ = 0;
    ArenaXml* anterior_ = nullptr;
};

thread_local ArenaXml* ArenaXml::atual = nullptr;

void usar_arena_nos_documentos() {
    static const bool feito = [] {
        pugi::set_memory_management_functions(&ArenaXml::alocar, &ArenaXml::liberar);
        return true;
    }();
    (void)feito;
}

void analisar(pugi::xml_document& documento, std::string& texto, std::string_view nome) {
    const pugi::xml_parse_result resultado =
        documento.load_buffer_inplace(texto.data(), texto.size(), OPCOES_XML);
    if (resultado.status == pugi::status_out_of_memory) {
        throw std::bad_alloc();
    }
    if (!resultado) {
        invalida("XML malformado em " + std::string(nome) + ", posição " +
                 std::to_string(resultado.offset));
    }
}

// All the text directly inside an element: its embedded value, then its text and CDATA children.
void anexar_texto(const pugi::xml_node& no, std::string& saida) {
    saida += no.value();
    for (pugi::xml_node f = no.first_child(); f; f = f.next_sibling()) {
        if (f.type() == pugi::node_pcdata || f.type() == pugi::node_cdata) {
            saida += f.value();
        }
    }
}

bool eh_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned valor_hex4(const char* p) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : minuscula(c) - 'a' + 10);
    }
    return v;
}

void anexar_utf8(std::uint32_t cp, std::string& saida) {
    if (cp < 0x80) {
        saida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        saida += static_cast<char>(0xC0 | (cp >> 6));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        saida += static_cast<char>(0xE0 | (cp >> 12));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (cp >> 18));
        saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Texts of the format escape characters XML cannot hold as _xHHHH_ (and "_" itself as _x005F_).
void decodificar_escapes(std::string& texto) {
    if (texto.find("_x") == std::string::npos) {
        return;
    }
    const auto escape_em = [&](std::size_t i) {
        return i + 6 < texto.size() && texto[i] == '_' && texto[i + 1] == 'x' &&
               eh_hex(texto[i + 2]) && eh_hex(texto[i + 3]) && eh_hex(texto[i + 4]) &&
               eh_hex(texto[i + 5]) && texto[i + 6] == '_';
    };
    std::string saida;
    saida.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (!escape_em(i)) {
            saida += texto[i++];
            continue;
        }
        std::uint32_t cp = valor_hex4(texto.data() + i + 2);
        i += 7;
        if (cp >= 0xD800 && cp <= 0xDBFF && escape_em(i)) {
            const std::uint32_t baixo = valor_hex4(texto.data() + i + 2);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
                i += 7;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        anexar_utf8(cp, saida);
    }
    texto = std::move(saida);
}

// A shared or inline string: its own <t>, or the <t> of each run; phonetic runs left out.
std::string texto_rico(const pugi::xml_node& no) {
    std::string saida;
    for (pugi::xml_node f = no.first_child(); f; f = f.next_sibling()) {
        if (eh_elemento(f, "t")) {
            anexar_texto(f, saida);
        } else if (eh_elemento(f, "r")) {
            for (pugi::xml_node t = f.first_child(); t; t = t.next_sibling()) {
                if (eh_elemento(t, "t")) {
                    anexar_texto(t, saida);
                }
            }
        }
    }
    decodificar_escapes(saida);
    return saida;
}

// Relationships and part names.

struct Relacao {
    std::string tipo;
    std::string alvo;
};

std::string decodificar_porcentos(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size() && eh_hex(texto[i + 1]) &&
            eh_hex(texto[i + 2])) {
            const char par[4] = {'0', '0', texto[i + 1], texto[i + 2]};
            saida += static_cast<char>(valor_hex4(par));
            i += 2;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

// A relationship's target against the folder of its source part; a leading '/' means the root.
std::string resolver_alvo(std::string_view pasta, std::string_view alvo) {
    std::string bruto = decodificar_porcentos(alvo);
    std::replace(bruto.begin(), bruto.end(), '\\', '/');
    std::string completo =
        !bruto.empty() && bruto.front() == '/' ? bruto : std::string(pasta) + bruto;
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    while (inicio <= completo.size()) {
        std::size_t fim = completo.find('/', inicio);
        if (fim == std::string::npos) {
            fim = completo.size();
        }
        const std::string_view segmento(completo.data() + inicio, fim - inicio);
        if (segmento == "..") {
            if (!partes.empty()) {
                partes.pop_back();
            }
        } else if (!segmento.empty() && segmento != ".") {
            partes.emplace_back(segmento);
        }
        inicio = fim + 1;
    }
    std::string saida;
    for (const auto& parte : partes) {
        if (!saida.empty()) {
            saida += '/';
        }
        saida += parte;
    }
    return saida;
}

std::string pasta_de(std::string_view parte) {
    const auto barra = parte.rfind('/');
    return barra == std::string_view::npos ? std::string()
                                           : std::string(parte.substr(0, barra + 1));
}

std::string relacoes_de(std::string_view parte) {
    const auto barra = parte.rfind('/');
    const std::string_view arquivo =
        barra == std::string_view::npos ? parte : parte.substr(barra + 1);
    return pasta_de(parte) + "_rels/" + std::string(arquivo) + ".rels";
}

std::unordered_map<std::string, Relacao> ler_relacoes(std::string texto, std::string_view nome,
                                                      std::string_view pasta_origem) {
    pugi::xml_document documento;
    analisar(documento, texto, nome);
    std::unordered_map<std::string, Relacao> relacoes;
    const pugi::xml_node raiz = documento.document_element();
    for (pugi::xml_node r = raiz.first_child(); r; r = r.next_sibling()) {
        if (!eh_elemento(r, "Relationship")) {
            continue;
        }
        if (iguais_sem_caixa(r.attribute("TargetMode").value(), "External")) {
            continue;
        }
        relacoes.try_emplace(r.attribute("Id").value(),
                             Relacao{r.attribute("Type").value(),
                                     resolver_alvo(pasta_origem, r.attribute("Target").value())});
    }
    return relacoes;
}

// Of several relationships of one type, the lowest id, so the choice does not depend on hashing.
const Relacao* relacao_do_tipo(const std::unordered_map<std::string, Relacao>& relacoes,
                               std::string_view sufixo) {
    const std::string* menor_id = nullptr;
    const Relacao* escolhida = nullptr;
    for (const auto& [id, relacao] : relacoes) {
        if (termina_com(relacao.tipo, sufixo) && (menor_id == nullptr || id < *menor_id)) {
            menor_id = &id;
            escolhida = &relacao;
        }
    }
    return escolhida;
}

// The relationship id of a <sheet>: its attribute "id" in the relationships namespace, r:id.
const char* id_da_folha(const pugi::xml_node& folha) {
    for (pugi::xml_attribute a = folha.first_attribute(); a; a = a.next_attribute()) {
        const char* nome = a.name();
        const char* local = nome_local(nome);
        if (local != nome && std::strcmp(local, "id") == 0) {
            return a.value();
        }
    }
    return nullptr;
}

// Shared strings and the sheet.

std::vector<std::string> ler_textos_compartilhados(std::string texto, std::string_view nome) {
    pugi::xml_document documento;
    analisar(documento, texto, nome);
    std::vector<std::string> textos;
    const pugi::xml_node raiz = documento.document_element();
    for (pugi::xml_node si = raiz.first_child(); si; si = si.next_sibling()) {
        if (eh_elemento(si, "si")) {
            textos.push_back(texto_rico(si));
        }
    }
    return textos;
}

bool eh_digito(char c) {
    return c >= '0' && c <= '9';
}

// A run of decimal digits (blanks around allowed) no larger than `maximo`.
std::optional<std::size_t> ler_indice(const char* texto, std::size_t maximo) {
    while (*texto == ' ') {
        ++texto;
    }
    if (!eh_digito(*texto)) {
        return std::nullopt;
    }
    std::size_t valor = 0;
    for (; eh_digito(*texto); ++texto) {
        valor = valor * 10 + static_cast<std::size_t>(*texto - '0');
        if (valor > maximo) {
            return std::nullopt;
        }
    }
    while (*texto == ' ') {
        ++texto;
    }
    if (*texto != '\0') {
        return std::nullopt;
    }
    return valor;
}

// The 0-based column of a reference such as "C7" (the row part is checked, not used).
std::optional<std::size_t> coluna_da_referencia(const char* ref) {
    std::size_t coluna = 0;
    int letras = 0;
    for (;; ++ref) {
        const char c = *ref;
        if (c >= 'A' && c <= 'Z') {
            coluna = coluna * 26 + static_cast<std::size_t>(c - 'A' + 1);
        } else if (c >= 'a' && c <= 'z') {
            coluna = coluna * 26 + static_cast<std::size_t>(c - 'a' + 1);
        } else {
            break;
        }
        if (++letras > 3) {
            return std::nullopt;
        }
    }
    if (letras == 0 || coluna > MAX_COLUNAS_PLANILHA) {
        return std::nullopt;
    }
    // The row digits: checked by hand, this being the sheet's hottest loop.
    std::size_t linha = 0;
    int digitos = 0;
    for (; eh_digito(*ref); ++ref) {
        linha = linha * 10 + static_cast<std::size_t>(*ref - '0');
        if (++digitos > 7) {
            return std::nullopt;
        }
    }
    if (digitos == 0 || *ref != '\0' || linha == 0 || linha > MAX_LINHAS_PLANILHA) {
        return std::nullopt;
    }
    return coluna - 1;
}

// At most 20 bytes of an attribute for a message, not cutting a UTF-8 character in two.
std::string trecho(const char* texto) {
    std::size_t n = std::strlen(texto);
    if (n > 20) {
        n = 20;
        while (n > 0 && (static_cast<unsigned char>(texto[n]) & 0xC0u) == 0x80u) {
            --n;
        }
    }
    return std::string(texto, n);
}

[[noreturn]] void referencia_invalida(const char* ref) {
    invalida("referência de célula inválida: \"" + trecho(ref) + "\"");
}

[[noreturn]] void grande_demais(std::size_t max_celulas) {
    invalida("planilha grande demais: mais de " + std::to_string(max_celulas) + " células");
}

Celula numero_ou_texto(const char* v) {
    const auto numero = ler_decimal(v);
    if (numero && std::isfinite(*numero)) {
        return *numero;
    }
    return std::string(v);
}

// Whole numbers of up to 15 digits, the most common cell, read without the general parser;
// the value is the one ler_decimal would give.
std::optional<double> inteiro_curto(const char* v) {
    const bool negativo = *v == '-';
    const char* p = negativo ? v + 1 : v;
    std::int64_t valor = 0;
    int digitos = 0;
    for (; eh_digito(*p); ++p) {
        if (++digitos > 15) {
            return std::nullopt;
        }
        valor = valor * 10 + (*p - '0');
    }
    if (digitos == 0 || *p != '\0') {
        return std::nullopt;
    }
    return negativo ? -static_cast<double>(valor) : static_cast<double>(valor);
}

Celula ler_celula(const pugi::xml_node& c, const char* tipo,
                  const std::vector<std::string>& compartilhadas) {
    pugi::xml_node v;
    pugi::xml_node is;
    for (pugi::xml_node f = c.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element) {
            continue;
        }
        const char* nome = nome_local(f.name());
        if (nome[0] == 'v' && nome[1] == '\0') {
            v = f;
        } else if (nome[0] == 'i' && nome[1] == 's' && nome[2] == '\0') {
            is = f;
        }
    }
    if (is && iguais(tipo, "inlineStr")) {
        return texto_rico(is);
    }
    if (!v) {
        return std::monostate{};
    }
    // The common case: one run of text embedded in <v>.
    const char* valor = v.first_child() ? nullptr : v.value();
    std::string composto;
    if (valor == nullptr) {
        anexar_texto(v, composto);
        valor = composto.c_str();
    }
    if (*valor == '\0') {
        return std::monostate{};
    }
    switch (tipo[0]) {
    case '\0':
    case 'n':
        if (tipo[0] == '\0' || iguais(tipo, "n")) {
            if (const auto inteiro = inteiro_curto(valor)) {
                return *inteiro;
            }
            return numero_ou_texto(valor);
        }
        break;
    case 's':
        if (tipo[1] == '\0') {
            const auto indice = ler_indice(valor, compartilhadas.size());
            if (!indice || *indice >= compartilhadas.size()) {
                invalida("índice de texto compartilhado inválido");
            }
            return compartilhadas[*indice];
        }
        if (iguais(tipo, "str")) {
            std::string texto(valor);
            decodificar_escapes(texto);
            return texto;
        }
        break;
    case 'b':
        if (tipo[1] == '\0') {
            if (iguais_sem_caixa(valor, "true")) {
                return 1.0;
            }
            if (iguais_sem_caixa(valor, "false")) {
                return 0.0;
            }
            const auto numero = ler_decimal(valor);
            if (numero) {
                return *numero != 0.0 ? 1.0 : 0.0;
            }
            return std::string(valor);
        }
        break;
    case 'e':
    case 'd':
    case 'i':
        // Errors ("#DIV/0!"), ISO dates and an inline string without <is> stay as their text.
        return std::string(valor);
    default:
        break;
    }
    return numero_ou_texto(valor);
}

std::string nome_de_coluna(const Celula& celula) {
    if (const auto* texto = std::get_if<std::string>(&celula)) {
        return *texto;
    }
    if (const auto* numero = std::get_if<double>(&celula)) {
        if (std::trunc(*numero) == *numero && std::fabs(*numero) < 1e16) {
            return texto_inteiro(*numero);
        }
        char buffer[64];
        const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, *numero);
        return erro == std::errc() ? std::string(buffer, fim) : std::string();
    }
    return {};
}

class MontagemTabela {
public:
    MontagemTabela(const std::vector<std::string>& compartilhadas, std::size_t max_celulas,
                   std::size_t max_texto)
        : compartilhadas_(compartilhadas), max_celulas_(max_celulas), max_texto_(max_texto) {}

    void ler_folha(const pugi::xml_node& raiz) {
        const pugi::xml_node dados = filho(raiz, "sheetData");
        std::size_t linha_anterior = 0;
        for (pugi::xml_node row = dados.first_child(); row; row = row.next_sibling()) {
            if (!eh_elemento(row, "row")) {
                continue;
            }
            std::size_t numero = linha_anterior + 1;
            if (const pugi::xml_attribute r = row.attribute("r")) {
                const auto lido = ler_indice(r.value(), MAX_LINHAS_PLANILHA);
                if (!lido || *lido == 0) {
                    invalida("número de linha inválido: \"" + trecho(r.value()) + "\"");
                }
                numero = *lido;
            }
            if (numero > MAX_LINHAS_PLANILHA) {
                invalida("linhas demais");
            }
            linha_anterior = numero;
            ler_linha(row, linha_destino(numero));
        }
    }

    TabelaHistorico concluir() {
        while (!linhas_.empty() && linhas_.back().empty()) {
            linhas_.pop_back();
        }
        std::size_t largura = cabecalho_.size();
        for (const auto& linha : linhas_) {
            largura = std::max(largura, linha.size());
        }
        verificar_tamanho(linhas_.size() + 1, largura);
        TabelaHistorico tabela;
        tabela.colunas.reserve(largura);
        cabecalho_.resize(largura);
        for (const auto& celula : cabecalho_) {
            tabela.colunas.push_back(nome_de_coluna(celula));
        }
        for (auto& linha : linhas_) {
            linha.resize(largura);
        }
        tabela.linhas = std::move(linhas_);
        return tabela;
    }

private:
    std::vector<Celula>& linha_destino(std::size_t numero) {
        if (numero == 1) {
            return cabecalho_;
        }
        const std::size_t indice = numero - 2;
        if (indice >= linhas_.size()) {
            verificar_tamanho(indice + 2, largura_);
            linhas_.resize(indice + 1);
        }
        return linhas_[indice];
    }

    // Checked before each growth, so no allocation ever passes the cell limit.
    void verificar_tamanho(std::size_t linhas, std::size_t largura) const {
        if (largura > 0 && linhas > max_celulas_ / largura) {
            grande_demais(max_celulas_);
        }
    }

    void ler_linha(const pugi::xml_node& row, std::vector<Celula>& destino) {
        std::size_t coluna_anterior = 0;
        bool primeira = true;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!eh_elemento(c, "c")) {
                continue;
            }
            std::size_t coluna = primeira ? 0 : coluna_anterior + 1;
            const char* referencia = nullptr;
            const char* tipo = "";
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                const char* nome = a.name();
                if (nome[0] != '\0' && nome[1] == '\0') {
                    if (nome[0] == 'r' && referencia == nullptr) {
                        referencia = a.value();
                    } else if (nome[0] == 't' && *tipo == '\0') {
                        tipo = a.value();
                    }
                }
            }
            if (referencia != nullptr) {
                const auto lida = coluna_da_referencia(referencia);
                if (!lida) {
                    referencia_invalida(referencia);
                }
                coluna = *lida;
            }
            if (coluna >= MAX_COLUNAS_PLANILHA) {
                invalida("colunas demais");
            }
            primeira = false;
            coluna_anterior = coluna;
            Celula valor = ler_celula(c, tipo, compartilhadas_);
            if (std::holds_alternative<std::monostate>(valor)) {
                continue;
            }
            if (const auto* texto = std::get_if<std::string>(&valor)) {
                texto_total_ += texto->size();
                if (texto_total_ > max_texto_) {
                    invalida("os textos das células passam de " + std::to_string(max_texto_) +
                             " bytes");
                }
            }
            if (coluna >= destino.size()) {
                if (coluna + 1 > largura_) {
                    verificar_tamanho(linhas_.size() + 1, coluna + 1);
                    largura_ = coluna + 1;
                }
                if (destino.capacity() < largura_) {
                    destino.reserve(largura_);
                }
                destino.resize(coluna + 1);
            }
            destino[coluna] = std::move(valor);
        }
    }

    const std::vector<std::string>& compartilhadas_;
    const std::size_t max_celulas_;
    const std::size_t max_texto_;
    std::size_t texto_total_ = 0;
    std::vector<Celula> cabecalho_;
    std::vector<std::vector<Celula>> linhas_;
    // Widest row so far; every row is padded to at least this in the end.
    std::size_t largura_ = 0;
};

TabelaHistorico ler_planilha_pacote(std::string_view bytes, std::size_t max_parte,
                                    std::size_t max_celulas) {
    Pacote pacote(bytes);

    std::string parte_livro = "xl/workbook.xml";
    if (auto texto = pacote.ler("_rels/.rels", max_parte)) {
        const auto relacoes = ler_relacoes(std::move(*texto), "_rels/.rels", "");
        if (const Relacao* r = relacao_do_tipo(relacoes, "/officeDocument")) {
            parte_livro = r->alvo;
        }
    }
    auto texto_livro = pacote.ler(parte_livro, max_parte);
    if (!texto_livro) {
        invalida("parte ausente: " + parte_livro);
    }
    const std::string parte_relacoes = relacoes_de(parte_livro);
    auto texto_relacoes = pacote.ler(parte_relacoes, max_parte);
    if (!texto_relacoes) {
        invalida("parte ausente: " + parte_relacoes);
    }
    const auto relacoes =
        ler_relacoes(std::move(*texto_relacoes), parte_relacoes, pasta_de(parte_livro));

    // The first <sheet> that is a worksheet (a chart sheet holds no cells).
    std::string parte_folha;
    {
        pugi::xml_document livro;
        analisar(livro, *texto_livro, parte_livro);
        const pugi::xml_node folhas = filho(livro.document_element(), "sheets");
        for (pugi::xml_node folha = folhas.first_child(); folha; folha = folha.next_sibling()) {
            if (!eh_elemento(folha, "sheet")) {
                continue;
            }
            const char* id = id_da_folha(folha);
            if (id == nullptr) {
                continue;
            }
            const auto achada = relacoes.find(id);
            if (achada != relacoes.end() && termina_com(achada->second.tipo, "/worksheet")) {
                parte_folha = achada->second.alvo;
                break;
            }
        }
    }
    if (parte_folha.empty()) {
        invalida("nenhuma folha de cálculo no livro");
    }

    std::vector<std::string> compartilhadas;
    {
        const Relacao* r = relacao_do_tipo(relacoes, "/sharedStrings");
        const std::string parte_textos = r ? r->alvo : pasta_de(parte_livro) + "sharedStrings.xml";
        if (auto texto = pacote.ler(parte_textos, max_parte)) {
            compartilhadas = ler_textos_compartilhados(std::move(*texto), parte_textos);
        }
    }

    auto texto_folha = pacote.ler(parte_folha, max_parte);
    if (!texto_folha) {
        invalida("parte ausente: " + parte_folha);
    }
    // Declared before the document, so it outlives every block the document takes from it.
    ArenaXml arena(texto_folha->size() * 8 + 1024u * 1024u);
    pugi::xml_document folha;
    analisar(folha, *texto_folha, parte_folha);
    const pugi::xml_node raiz = folha.document_element();
    if (!eh_elemento(raiz, "worksheet")) {
        invalida("a parte " + parte_folha + " não é uma folha de cálculo");
    }
    MontagemTabela montagem(compartilhadas, max_celulas, max_parte);
    montagem.ler_folha(raiz);
    return montagem.concluir();
}

} // namespace

TabelaHistorico ler_planilha(std::string_view bytes, std::size_t max_parte,
                             std::size_t max_celulas) {
    usar_arena_nos_documentos();
    try {
        return ler_planilha_pacote(bytes, max_parte, max_celulas);
    } catch (const std::bad_alloc&) {
        throw ErroFonte("a planilha recebida não cabe na memória");
    } catch (const std::length_error&) {
        throw ErroFonte("a planilha recebida não cabe na memória");
    }
}

void rotular_por_concurso(TabelaHistorico& tabela) {
    tabela.rotulos.reset();
    std::optional<std::size_t> coluna;
    for (std::size_t i = 0; i < tabela.colunas.size(); ++i) {
        if (iguais_sem_caixa(tabela.colunas[i], "concurso")) {
            if (coluna) {
                return;
            }
            coluna = i;
        }
    }
    if (!coluna) {
        return;
    }
    std::vector<long long> rotulos;
    rotulos.reserve(tabela.linhas.size());
    // 2^63: the first double past long long's range.
    constexpr double LIMITE = 9223372036854775808.0;
    for (const auto& linha : tabela.linhas) {
        const double* numero =
            *coluna < linha.size() ? std::get_if<double>(&linha[*coluna]) : nullptr;
        if (numero == nullptr || !std::isfinite(*numero) || std::trunc(*numero) != *numero ||
            *numero < -LIMITE || *numero >= LIMITE) {
            return;
        }
        rotulos.push_back(static_cast<long long>(*numero));
    }
    tabela.rotulos = std::move(rotulos);
}

} // namespace quinzola
