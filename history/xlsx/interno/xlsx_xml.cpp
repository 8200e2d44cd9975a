#include "xlsx_xml.h"

#include "xlsx_comum.h"
#include "xlsx_textos.h"

#include <cstring>

namespace quinzola::xlsx {

namespace {

std::string_view sem_prefixo(std::string_view nome) {
    const auto dois_pontos = nome.find(':');
    return dois_pontos == std::string_view::npos ? nome : nome.substr(dois_pontos + 1);
}

// A character reference's code point, or 0 when it is not one this reader decodes.
char32_t referencia_numerica(const char* p, const char* fim, const char*& depois) {
    const bool hex = p < fim && (*p == 'x');
    if (hex) {
        ++p;
    }
    char32_t cp = 0;
    int digitos = 0;
    for (; p < fim && (hex ? eh_hex(*p) : eh_digito(*p)); ++p) {
        if (++digitos > 8) {
            return 0;
        }
        cp = cp * (hex ? 16 : 10) + valor_hex(*p);
    }
    if (digitos == 0 || p == fim || *p != ';' || cp > 0x10FFFF) {
        return 0;
    }
    depois = p + 1;
    return cp >= 0xD800 && cp <= 0xDFFF ? char32_t{0xFFFD} : cp;
}

// Decodes [inicio, fim) in place: line ends become "\n" and, unless in CDATA, the five named
// entities and character references become their characters; an unknown entity stays as
// written. No decoded form is longer than its source, so the text only shrinks.
std::string_view decodificar(char* inicio, char* fim, bool entidades) {
    char* r = inicio;
    while (r < fim && *r != '\r' && !(entidades && *r == '&')) {
        ++r;
    }
    if (r == fim) {
        return {inicio, static_cast<std::size_t>(fim - inicio)};
    }
    char* w = r;
    while (r < fim) {
        const char c = *r;
        if (c == '\r') {
            *w++ = '\n';
            ++r;
            if (r < fim && *r == '\n') {
                ++r;
            }
            continue;
        }
        if (c != '&' || !entidades) {
            *w++ = *r++;
            continue;
        }
        const std::string_view resto(r + 1, static_cast<std::size_t>(fim - r - 1));
        struct Nomeada {
            std::string_view nome;
            char letra;
        };
        static constexpr Nomeada NOMEADAS[] = {
            {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
        bool feito = false;
        for (const auto& nomeada : NOMEADAS) {
            if (resto.substr(0, nomeada.nome.size()) == nomeada.nome) {
                *w++ = nomeada.letra;
                r += 1 + nomeada.nome.size();
                feito = true;
                break;
            }
        }
        if (!feito && !resto.empty() && resto.front() == '#') {
            const char* depois = nullptr;
            const char32_t cp = referencia_numerica(r + 2, fim, depois);
            if (cp != 0) {
                w += escrever_utf8(cp, w);
                r = const_cast<char*>(depois);
                feito = true;
            }
        }
        if (!feito) {
            *w++ = *r++;
        }
    }
    return {inicio, static_cast<std::size_t>(w - inicio)};
}

} // namespace

LeitorXml::LeitorXml(Parte& xml, std::string_view nome_parte, const Parada& parada, bool atalhos)
    : inicio_(xml.dados.get()), p_(inicio_), fim_(inicio_ + xml.tamanho), nome_parte_(nome_parte),
      parada_(parada), atalhos_(atalhos) {
    if (xml.tamanho >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
        p_ += 3;
    }
    pilha_.reserve(16);
    atributos_.reserve(16);
}

void LeitorXml::malformado(const char* onde) const {
    invalida(textos::xml_malformado(nome_parte_, onde - inicio_));
}

const char* LeitorXml::buscar(std::string_view padrao) const {
    const std::string_view resto(p_, static_cast<std::size_t>(fim_ - p_));
    const auto achado = resto.find(padrao);
    return achado == std::string_view::npos ? nullptr : p_ + achado;
}

void LeitorXml::pular_brancos() {
    while (p_ < fim_ && eh_branco_xml(*p_)) {
        ++p_;
    }
}

std::string_view LeitorXml::ler_nome() {
    const char* inicio = p_;
    while (p_ < fim_ && !termina_nome(*p_)) {
        ++p_;
    }
    if (p_ == inicio) {
        malformado(p_);
    }
    return {inicio, static_cast<std::size_t>(p_ - inicio)};
}

const std::string_view* LeitorXml::atributo(std::string_view nome) const {
    for (const auto& [n, valor] : atributos_) {
        if (n == nome) {
            return &valor;
        }
    }
    return nullptr;
}

LeitorXml::Evento LeitorXml::proximo() {
    if (fechar_vazio_) {
        fechar_vazio_ = false;
        pilha_.pop_back();
        return Evento::FIM;
    }
    for (;;) {
        // Comments and instructions that give no event count too.
        if (--ate_verificar_ == 0) {
            ate_verificar_ = EVENTOS_POR_VERIFICACAO;
            parada_.verificar(EtapaCarga::LEITURA);
        }
        if (p_ == fim_) {
            if (!pilha_.empty() || !raiz_vista_) {
                malformado(p_);
            }
            return Evento::FIM_DO_DOCUMENTO;
        }
        if (*p_ != '<') {
            if (texto_entre_etiquetas()) {
                return Evento::TEXTO;
            }
            continue;
        }
        if (fim_ - p_ < 2) {
            malformado(p_);
        }
        const char seguinte = p_[1];
        if (seguinte == '/') {
            return etiqueta_de_fim();
        }
        if (seguinte == '?' || seguinte == '!') {
            if (declaracao()) {
                return Evento::TEXTO;
            }
            continue;
        }
        return etiqueta_de_inicio();
    }
}

LeitorXml::Evento LeitorXml::dar_texto(char* inicio, char* fim, bool entidades) {
    texto_ = decodificar(inicio, fim, entidades);
    if (texto_.size() >= TEXTO_LONGO_XML) {
        parada_.verificar(EtapaCarga::LEITURA);
    }
    return Evento::TEXTO;
}

bool LeitorXml::texto_entre_etiquetas() {
    char* inicio = p_;
    const void* menor = std::memchr(p_, '<', static_cast<std::size_t>(fim_ - p_));
    p_ = menor != nullptr ? static_cast<char*>(const_cast<void*>(menor)) : fim_;
    if (pilha_.empty()) {
        // Outside the root only blanks may stand.
        for (const char* c = inicio; c < p_; ++c) {
            if (!eh_branco_xml(*c)) {
                malformado(c);
            }
        }
        return false;
    }
    dar_texto(inicio, p_, true);
    return true;
}

// "<?...?>", "<!--...-->" or, within the root, "<![CDATA[...]]>", the one that gives text.
bool LeitorXml::declaracao() {
    const std::string_view resto(p_, static_cast<std::size_t>(fim_ - p_));
    const auto pular_ate = [this](std::string_view fecho) {
        const char* fecha = buscar(fecho);
        if (fecha == nullptr) {
            malformado(p_);
        }
        p_ += fecha - p_ + static_cast<std::ptrdiff_t>(fecho.size());
    };
    if (resto[1] == '?') {
        pular_ate("?>");
        return false;
    }
    if (resto.substr(0, 4) == "<!--") {
        pular_ate("-->");
        return false;
    }
    if (resto.substr(0, 9) == "<![CDATA[" && !pilha_.empty()) {
        char* inicio = p_ + 9;
        const char* fecha = buscar("]]>");
        if (fecha == nullptr) {
            malformado(p_);
        }
        char* fim_dados = p_ + (fecha - p_);
        p_ = fim_dados + 3;
        dar_texto(inicio, fim_dados, false);
        return true;
    }
    // A DTD, which no package part may hold, or a broken markup declaration.
    malformado(p_);
}

LeitorXml::Evento LeitorXml::etiqueta_de_fim() {
    const char* inicio = p_;
    p_ += 2;
    const std::string_view nome = ler_nome();
    pular_brancos();
    if (p_ == fim_ || *p_ != '>' || pilha_.empty() || pilha_.back() != nome) {
        malformado(inicio);
    }
    ++p_;
    nome_ = sem_prefixo(nome);
    pilha_.pop_back();
    return Evento::FIM;
}

LeitorXml::Evento LeitorXml::etiqueta_de_inicio() {
    const char* inicio = p_;
    if (raiz_vista_ && pilha_.empty()) {
        malformado(inicio);
    }
    ++p_;
    const std::string_view nome = ler_nome();
    atributos_.clear();
    for (;;) {
        const char* antes = p_;
        pular_brancos();
        if (p_ == fim_) {
            malformado(inicio);
        }
        if (*p_ == '>') {
            ++p_;
            break;
        }
        if (*p_ == '/') {
            if (fim_ - p_ < 2 || p_[1] != '>') {
                malformado(p_);
            }
            p_ += 2;
            fechar_vazio_ = true;
            break;
        }
        if (p_ == antes) {
            // Attributes stand apart from the name and from each other.
            malformado(p_);
        }
        ler_atributo(inicio);
    }
    if (pilha_.size() == MAX_PROFUNDIDADE_XML) {
        invalida(textos::xml_aninhado_demais(nome_parte_));
    }
    pilha_.push_back(nome);
    raiz_vista_ = true;
    nome_ = sem_prefixo(nome);
    return Evento::INICIO;
}

// name="value" or name='value', at the reader's place within the start tag at `etiqueta`.
void LeitorXml::ler_atributo(const char* etiqueta) {
    const std::string_view nome_atributo = ler_nome();
    pular_brancos();
    if (p_ == fim_ || *p_ != '=') {
        malformado(p_);
    }
    ++p_;
    pular_brancos();
    if (p_ == fim_ || (*p_ != '"' && *p_ != '\'')) {
        malformado(p_);
    }
    const char aspas = *p_++;
    char* valor = p_;
    const void* fecha = std::memchr(p_, aspas, static_cast<std::size_t>(fim_ - p_));
    if (fecha == nullptr) {
        malformado(etiqueta);
    }
    char* fim_valor = static_cast<char*>(const_cast<void*>(fecha));
    if (std::memchr(valor, '<', static_cast<std::size_t>(fim_valor - valor)) != nullptr) {
        malformado(valor);
    }
    p_ = fim_valor + 1;
    if (atributos_.size() == MAX_ATRIBUTOS_XML) {
        invalida(textos::atributos_demais(nome_parte_));
    }
    atributos_.emplace_back(nome_atributo, decodificar(valor, fim_valor, true));
}

void LeitorXml::pular_elemento() {
    const std::size_t pai = pilha_.size() - 1;
    for (;;) {
        const Evento evento = proximo();
        if (evento == Evento::FIM && pilha_.size() == pai) {
            return;
        }
    }
}

bool LeitorXml::proximo_filho(std::size_t pai) {
    for (;;) {
        const Evento evento = proximo();
        if (evento == Evento::INICIO) {
            return true;
        }
        if (evento == Evento::FIM_DO_DOCUMENTO || (evento == Evento::FIM && pilha_.size() < pai)) {
            return false;
        }
    }
}

} // namespace quinzola::xlsx
