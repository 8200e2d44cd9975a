#pragma once

namespace quinzola::textos {

inline constexpr const char* TITULO_JANELA = "Quinzola";
inline constexpr const char* TITULO_PAINEL = "Painel de Inteligência Quinzola";
inline constexpr const char* CARREGAR = "1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO";
inline constexpr const char* CARREGADO = "DADOS SINCRONIZADOS \u2705";
inline constexpr const char* AGUARDANDO = "Aguardando carregamento da base oficial...";
inline constexpr const char* CONECTANDO = "Conectando aos servidores da Caixa...";
// The summary after a load: the frequent numbers between the brackets, then the draws.
inline constexpr const char* RESUMO_FREQUENTES = "\U0001F525 Dezenas Frequentes: [";
inline constexpr const char* RESUMO_BASE = "] | Base: ";
inline constexpr const char* RESUMO_CONCURSOS = " concursos";
inline constexpr const char* ABA_GERAR = "Gerador Inteligente";
inline constexpr const char* ABA_CONFERIR = "Conferidor de Histórico";
inline constexpr const char* PLACEHOLDER_QTD = "Qtd Jogos";
inline constexpr const char* INEDITOS = "Apenas Inéditos (15 dezenas)";
inline constexpr const char* GERAR = "2. GERAR JOGOS COM FILTROS";
inline constexpr const char* PLACEHOLDER_CONFERIR = "Digite as dezenas separadas por espaço...";
inline constexpr const char* VERIFICAR = "VERIFICAR PREMIAÇÕES PASSADAS";
inline constexpr const char* SALVAR_EXCEL = "Salvar Excel";
inline constexpr const char* SALVAR_PDF = "Salvar PDF";
inline constexpr const char* DOACAO = "$ Doação";

// Names a screen reader says for the controls that show no text of their own.
inline constexpr const char* NOME_QTD = "Quantidade de jogos";
inline constexpr const char* NOME_SLIDER_NUM = "Números por jogo";
inline constexpr const char* NOME_SLIDER_PARES = "Pares por jogo";
inline constexpr const char* NOME_CONFERIR = "Dezenas a conferir";
inline constexpr const char* NOME_RESULTADO = "Resultado";

inline constexpr const char* TITULO_ERRO = "Erro";
inline constexpr const char* TITULO_AVISO = "Aviso";
inline constexpr const char* TITULO_OK = "OK";
inline constexpr const char* TITULO_DOACAO = "Doação";
// Put before the text of a failure, in its box.
inline constexpr const char* ERRO_CARGA = "Erro na carga: ";
inline constexpr const char* ERRO_GERAR = "Erro ao gerar: ";
inline constexpr const char* ERRO_SALVAR = "Erro ao salvar: ";
// What a fault of the program's own says after the action's prefix.
inline constexpr const char* FALHA_INESPERADA = "falha inesperada do programa";
inline constexpr const char* SEM_MEMORIA =
    "memória insuficiente; feche outros programas e tente de novo";
// A load the system gave no thread to.
inline constexpr const char* CARGA_NAO_INICIADA =
    "o sistema não permitiu iniciar a carga; feche outros programas e tente de novo.";
// The part of the program that fetches the results and writes the files is a file of its own on
// Debian.
inline constexpr const char* MODULO_AUSENTE =
    "a parte do programa que busca os resultados e grava os arquivos não foi encontrada ou não "
    "abriu; reinstale o Quinzola e tente de novo";
inline constexpr const char* MODULO_OUTRA_VERSAO =
    "a parte do programa que busca os resultados e grava os arquivos é de outra versão; reinstale "
    "o Quinzola e tente de novo";
inline constexpr const char* SALVO_EXCEL = "Salvo!";
inline constexpr const char* SALVO_PDF = "PDF Salvo!";

// The save dialog.
inline constexpr const char* TITULO_SALVAR = "Salvar como";
inline constexpr const char* ROTULO_PASTA = "&Pasta:";
inline constexpr const char* ROTULO_NOME = "&Nome do arquivo:";
inline constexpr const char* NOME_PASTA = "Pasta";
inline constexpr const char* NOME_ARQUIVO = "Nome do arquivo";
inline constexpr const char* NOME_LISTA_ARQUIVOS = "Arquivos da pasta";
inline constexpr const char* PASTA_ACIMA = "Pasta acima";
inline constexpr const char* BOTAO_SALVAR = "&Salvar";
inline constexpr const char* BOTAO_CANCELAR = "Cancelar";
inline constexpr const char* COLUNA_NOME = "Nome";
inline constexpr const char* COLUNA_TAMANHO = "Tamanho";
inline constexpr const char* COLUNA_TIPO = "Tipo";
inline constexpr const char* COLUNA_DATA = "Modificado em";
inline constexpr const char* PASTA_INEXISTENTE = "A pasta não existe.";
inline constexpr const char* SUBSTITUIR = "O arquivo %1 já existe. Deseja substituí-lo?";
// Windows' own save dialog did not open; %1 is the system's code.
inline constexpr const char* DIALOGO_SISTEMA_FALHOU =
    "a janela do Windows para escolher o arquivo não abriu (código 0x%1); tente de novo";

} // namespace quinzola::textos
