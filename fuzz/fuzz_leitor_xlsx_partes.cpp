#include "fuzz_comum.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view SEPARADOR = "|#|";

constexpr std::string_view LIVRO =
    R"(<workbook xmlns:r="r"><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>)";
constexpr std::string_view RELACOES =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

void anexar16(std::string& saida, unsigned valor) {
    saida += static_cast<char>(valor & 0xFFu);
    saida += static_cast<char>((valor >> 8) & 0xFFu);
}

void anexar32(std::string& saida, unsigned long valor) {
    anexar16(saida, static_cast<unsigned>(valor & 0xFFFFu));
    anexar16(saida, static_cast<unsigned>((valor >> 16) & 0xFFFFu));
}

// A zip whose entries are stored (not deflated), with correct CRCs.
std::string zip_armazenado(const std::vector<std::pair<std::string, std::string_view>>& partes) {
    std::string zip;
    std::string central;
    for (const auto& [nome, conteudo] : partes) {
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(conteudo.data()),
                                        static_cast<uInt>(conteudo.size()));
        const auto deslocamento = static_cast<unsigned long>(zip.size());
        zip += "PK\x03\x04";
        anexar16(zip, 20);
        anexar16(zip, 0);
        anexar16(zip, 0);
        anexar16(zip, 0);
        anexar16(zip, 0x21);
        anexar32(zip, crc);
        anexar32(zip, conteudo.size());
        anexar32(zip, conteudo.size());
        anexar16(zip, static_cast<unsigned>(nome.size()));
        anexar16(zip, 0);
        zip += nome;
        zip.append(conteudo);

        central += "PK\x01\x02";
        anexar16(central, 20);
        anexar16(central, 20);
        anexar16(central, 0);
        anexar16(central, 0);
        anexar16(central, 0);
        anexar16(central, 0x21);
        anexar32(central, crc);
        anexar32(central, conteudo.size());
        anexar32(central, conteudo.size());
        anexar16(central, static_cast<unsigned>(nome.size()));
        anexar16(central, 0);
        anexar16(central, 0);
        anexar16(central, 0);
        anexar16(central, 0);
        anexar32(central, 0);
        anexar32(central, deslocamento);
        central += nome;
    }
    const auto inicio_central = static_cast<unsigned long>(zip.size());
    zip += central;
    zip += "PK\x05\x06";
    anexar16(zip, 0);
    anexar16(zip, 0);
    anexar16(zip, static_cast<unsigned>(partes.size()));
    anexar16(zip, static_cast<unsigned>(partes.size()));
    anexar32(zip, central.size());
    anexar32(zip, inicio_central);
    anexar16(zip, 0);
    return zip;
}

} // namespace

// Pieces separated by "|#|": the sheet, the shared strings, the workbook, its relationships
// and the package relationships; a missing workbook or relationships piece gets a default.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    std::string_view resto(reinterpret_cast<const char*>(dados), tamanho);
    std::vector<std::string_view> pedacos;
    while (pedacos.size() < 4) {
        const auto fim = resto.find(SEPARADOR);
        if (fim == std::string_view::npos) {
            break;
        }
        pedacos.push_back(resto.substr(0, fim));
        resto.remove_prefix(fim + SEPARADOR.size());
    }
    pedacos.push_back(resto);

    std::vector<std::pair<std::string, std::string_view>> partes;
    partes.emplace_back("xl/worksheets/sheet1.xml", pedacos[0]);
    if (pedacos.size() > 1) {
        partes.emplace_back("xl/sharedStrings.xml", pedacos[1]);
    }
    partes.emplace_back("xl/workbook.xml", pedacos.size() > 2 ? pedacos[2] : LIVRO);
    partes.emplace_back("xl/_rels/workbook.xml.rels", pedacos.size() > 3 ? pedacos[3] : RELACOES);
    if (pedacos.size() > 4) {
        partes.emplace_back("_rels/.rels", pedacos[4]);
    }
    quinzola::fuzz::ler_e_conferir(zip_armazenado(partes));
    return 0;
}
