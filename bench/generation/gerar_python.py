"""The generator's loop written plainly in Python: the yardstick for the C++ one.

The same algorithm, step by step: each attempt draws random.sample(range(1, 26), n), sorts it,
counts its evens, looks its set up among the past draws (a set of frozensets, built once as a
load builds it) and checks it against the bets already kept.
"""

import random

MAX_TENTATIVAS = 10000


def montar_sorteios(linhas):
    """The past draws as a set of frozensets."""
    return {frozenset(linha) for linha in linhas}


def gerar_jogos(qtd_alvo, n_dezenas, pares_alvo, apenas_ineditos, sorteios):
    """The duplicate check reads the list of kept bets, as the algorithm states it."""
    jogos_gerados = []
    tentativas = 0
    while len(jogos_gerados) < qtd_alvo and tentativas < MAX_TENTATIVAS:
        tentativas += 1
        jogo = sorted(random.sample(range(1, 26), n_dezenas))
        if sum(1 for d in jogo if d % 2 == 0) != pares_alvo:
            continue
        if apenas_ineditos and n_dezenas == 15 and frozenset(jogo) in sorteios:
            continue
        if jogo in jogos_gerados:
            continue
        jogos_gerados.append(jogo)
    return jogos_gerados


def gerar_jogos_com_conjunto(qtd_alvo, n_dezenas, pares_alvo, apenas_ineditos, sorteios):
    """The same loop with the kept bets also in a set, for a constant-time duplicate check."""
    jogos_gerados = []
    vistos = set()
    tentativas = 0
    while len(jogos_gerados) < qtd_alvo and tentativas < MAX_TENTATIVAS:
        tentativas += 1
        jogo = sorted(random.sample(range(1, 26), n_dezenas))
        if sum(1 for d in jogo if d % 2 == 0) != pares_alvo:
            continue
        if apenas_ineditos and n_dezenas == 15 and frozenset(jogo) in sorteios:
            continue
        chave = tuple(jogo)
        if chave in vistos:
            continue
        vistos.add(chave)
        jogos_gerados.append(jogo)
    return jogos_gerados
