"""What the peer expects to read in each request and what it answers, per service path and
operation. The values mirror those that tst_soap_interop builds and checks on its side.

In a request expectation a dict lists every child element that must be there (any other is a
difference), ABSENT says the element must be left out and NIL that it must be a nil element; a
list gives the items of a repeated element. Answers are zeep values: a key left out is an
absent element, xsd.Nil a nil one.
"""
import datetime
from decimal import Decimal

from zeep import xsd

ABSENT = object()
NIL = object()
Nil = xsd.Nil


def zone(hours, minutes=0):
    return datetime.timezone(datetime.timedelta(hours=hours, minutes=minutes))


UTC = datetime.timezone.utc
BRT = zone(-3)


def ok(objeto):
    return {"CodigoMensagem": 200, "DataRetorno": "15/12/2026 10:00:00", "Mensagem": Nil, "Objeto": objeto, "Status": True}


SCENARIOS = {
    # ------------------------------------------------------------------ ICTe
    ("/ICTe", "EnviarCCe"): {
        "request": {"cce": {
            "CampoCCe": {"CampoCCe": [
                {"Descricao": "Peso bruto", "IndicadorRepeticao": True, "NomeCampo": "pesoBruto", "NumeroItemAlterado": 1,
                 "QuantidadeCaracteres": 15, "QuantidadeDecimais": 3, "QuantidadeInteiros": 12, "TipoCampo": "Decimal",
                 "ValorAlterado": "1234.567"},
                {"Descricao": ABSENT, "GrupoCampo": "infQ", "IndicadorRepeticao": False, "TipoCampo": "Data",
                 "ValorAlterado": "2026-12-15"},
            ]},
            "ChaveCTe": "35201212345678000199570010000012341000012345",
            "CodigoErroSefaz": 0,
            "CodigoIntegrador": 77,
            "DataEmissao": datetime.datetime(2026, 12, 15, 8, 30, 0, 125000, BRT),
            "DataRetornoSefaz": NIL,
            "Log": ABSENT,
            "MensagemRetornoSefaz": "Autorizado o uso — correção",
            "NumeroSequencialEvento": 2,
            "Protocolo": ABSENT,
            "Status": "Autorizado",
        }},
        "response": {"EnviarCCeResult": ok(True)},
    },
    ("/ICTe", "QuitarTituloCTe"): {
        "request": {"codigoTitulo": 4711, "dataPagamento": "15/12/2026", "observacao": "Pago em cartório",
                    "valorAcrescimo": Decimal("12345678901234567.891"), "valorDesconto": Decimal("-0.00000000000000000001")},
        "response": {"QuitarTituloCTeResult": {"CodigoMensagem": 409, "Mensagem": "Título já quitado", "Objeto": False,
                                               "Status": False}},
    },
    ("/ICTe", "VerificarSituacaoCTe"): {
        "request": {"chavesCTe": {"string": ["3520A1", "3520B2"]}},
        "response": {"VerificarSituacaoCTeResult": ok({"SituacaoCTe": [
            {"ChaveCTe": "3520A1", "ProtocoloCTe": 1001, "SituacaoDocumento": "Aprovado"},
            {"ChaveCTe": Nil, "ProtocoloCTe": 0, "SituacaoDocumento": "NaoLocalizado"},
            {"SituacaoDocumento": "Inconsistente"},
        ]})},
    },
    ("/ICTe", "BuscarDadosAverbacao"): {
        "request": {"chaveCTe": "3520A1"},
        "response": {"BuscarDadosAverbacaoResult": ok({"DadosAverbacao": [
            {"Adicional": Decimal("99999999999999999.999"),
             "ApoliceSeguroAverbacao": {
                 "DataUltimoAlerta": Nil,
                 "FimVigencia": datetime.datetime(2027, 1, 31, 23, 59, 59, 0, UTC),
                 "InicioVigencia": datetime.datetime(2026, 2, 1, 0, 0, 0, 0, BRT),
                 "NumeroApolice": "AP-1",
                 "Responsavel": "Embarcador",
                 "Seguradora": {"Nome": "Seguradora Ação", "Observacao": Nil},
                 "SeguradoraAverbacao": "PortoSeguro",
                 "ValorLimiteApolice": Decimal("1500000.00")},
             "Averbacao": "AVB-1",
             "CTe": Nil,
             "CodigoIntegracao": 5,
             "DataRetorno": datetime.datetime(2026, 12, 14, 22, 15, 30, 250000, zone(5, 30)),
             "Desconto": Decimal("0.00000000000000000001"),
             "Forma": "Provisoria",
             "IOF": Decimal("-12345678901234567.89"),
             "Percentual": Nil,
             "SeguradoraAverbacao": "Senig",
             "SituacaoFechamento": "EmFechamento",
             "Status": "AgCancelamento",
             "Tipo": "Cancelamento",
             "tentativasIntegracao": 3},
            {"DataRetorno": datetime.datetime(2026, 12, 14, 8, 0, 0), "Forma": "Definitiva", "Percentual": Decimal("7.25")},
        ]})},
    },
    ("/ICTe", "EnviarArquivoXMLCTe"): {
        "request": {"arquivo": b'<CTe versao="4.00">\xc3\xa7</CTe>\x00\xff'},
        "response": {"EnviarArquivoXMLCTeResult": ok("recebido")},
    },
    # ------------------------------------------------------------------ IMDFe
    ("/IMDFe", "AtualizarSituacaoMDFeAquaviario"): {
        "request": {"chaveMDFe": "5120", "statusMDFe": "EventoInclusaoMotoristaEnviado", "protocolo": "P-9",
                    "dataEvento": datetime.datetime(2026, 12, 15, 8, 30, 0, 125000, BRT),
                    "mensagemRetornoSefaz": "ok", "motivo": "atracação"},
        "response": {"AtualizarSituacaoMDFeAquaviarioResult": ok(True)},
    },
    ("/IMDFe", "SolicitarEmissaoMDFe"): {
        "request": {"mdfeManual": {
            "ListaCIOT": {"CIOT": [{"CNPJCPFResponsavel": "12345678000199", "Numero": "CIOT-1"},
                                   {"CNPJCPFResponsavel": ABSENT, "Numero": "CIOT-2"}]},
            "ListaValePedagio": {"ValePedagio": [
                {"CNPJFornecedor": "11222333000144", "QuantidadeEixos": 6, "TipoCompra": "Tag",
                 "ValorValePedagio": Decimal("1234567890123456.7891")},
                {"QuantidadeEixos": 0, "TipoCompra": "Nenhum", "ValorValePedagio": Decimal("0.00")},
            ]},
            "Motoristas": ABSENT,
            "ProtocolosDasCargas": {"int": [10, -2147483648, 2147483647]},
            "Veiculo": NIL,
        }},
        "response": {"SolicitarEmissaoMDFeResult": ok({"protocoloMDFeManual": 4321})},
    },
    ("/IMDFe", "BuscarMDFePorProtocolo"): {
        "request": {"protocoloMDFe": 8, "tipoDocumentoRetorno": "PDF"},
        "response": {"BuscarMDFePorProtocoloResult": ok({
            "Chave": "31261212345678000199580010000000081000000088",
            "ChavesDeCTe": {"string": ["A", "B"]},
            "DataAutorizacao": datetime.datetime(2026, 12, 1, 10, 0, 0, 0, UTC),
            "DataEmissao": "01/12/2026",
            "Numero": 8,
            "PDF": Nil,
            "Protocolo": 77,
            "ProtocolosDeCTe": {"int": [1, 2, 3]},
            "Serie": 1,
            "StatusMDFe": "Encerrado",
            "TransportadoraEmitente": Nil,
            "UFDestino": "SP",
            "UFOrigem": "PR"})},
    },
    ("/IMDFe", "ConsultaStatusMDFePorChaveCTe"): {
        "request": {"chaveCTe": "3520A1"},
        "response": {"ConsultaStatusMDFePorChaveCTeResult": ok("EmEncerramento")},
    },
    # ------------------------------------------------------------------ INFe
    ("/INFe", "EnvioNFeColeta"): {
        "request": {"numeroOS": "OS1", "numeroContainer": "MSKU1234565", "taraContainer": Decimal("1234567890.1234567890"),
                    "listaLacres": {"string": ["L1", "L2"]}, "listaChaves": NIL},
        "response": {"EnvioNFeColetaResult": ok(True)},
    },
    ("/INFe", "IntegrarNotasFiscais"): {
        "request": {
            "protocolo": {"RastreamentoPedido": "R-1", "protocoloIntegracaoCarga": 123, "protocoloIntegracaoPedido": 0},
            "TokensXMLNotasFiscais": {"TokenNF": [
                {"AverbacaoNF": {"CNPJSeguradora": "33444555000166", "NumeroAverbacao": "AV-1"},
                 "TipoNotaFiscalIntegrada": "RemessaPallet", "Token": "T0"},
                {"TipoNotaFiscalIntegrada": "Faturamento", "Token": "T1"},
            ]}},
        "response": {"IntegrarNotasFiscaisResult": ok(True)},
    },
    ("/INFe", "EnviarImagemCanhoto"): {
        "request": {"latitude": "-23.5505", "longitude": "-46.6333", "usuario": 1, "canhoto": 2, "tokenImagem": "tk",
                    "dataEntregaNotaCliente": datetime.datetime(2026, 12, 15, 23, 59, 59, 0, UTC),
                    "chaveNFe": "3520N1", "numeroNota": 3, "serieNota": 4, "cnpjCpfEmissor": "12345678000199"},
        "response": {"EnviarImagemCanhotoResult": ok(True)},
    },
    ("/INFe", "BuscarNotasPorNumeroCarga"): {
        "request": {"numerosCarga": {"string": ["C1"]}, "dataCriacaoCargaInicial": "01/12/2026",
                    "dataCriacaoCargaFinal": "15/12/2026", "codigoIntegracaoFilial": "F1", "destinatario": "D1",
                    "codigoTipoOperacao": "OP"},
        "response": {"BuscarNotasPorNumeroCargaResult": ok({
            "Itens": {"DadosNotaFiscal": [{"Chave": "K1", "Numero": 1, "Serie": "1"},
                                          {"Chave": Nil, "Numero": 2, "NumeroCarga": "C1"}]},
            "NumeroTotalDeRegistro": 2})},
    },
    ("/INFe", "SolicitarCancelamentoDoPedido"): {
        "request": {"protocoloIntegracaoPedido": 99, "motivoDoCancelamento": "cliente desistiu"},
        "response": {"SolicitarCancelamentoDoPedidoResult": ok("CancelamentoRejeitado")},
    },
}

# ---------------------------------------------------------------------- freight loads
SCENARIOS.update({
    ("/ICargas", "BuscarCargasPorTransportador"): {
        "request": {},
        "response": {"BuscarCargasPorTransportadorResult": {"CodigoMensagem": 204, "Mensagem": "Nenhuma carga", "Objeto": Nil,
                                                            "Status": False}},
    },
    ("/ICargas", "InformarInicioViagemCarga"): {
        "request": {"protocoloCarga": 12, "dataHora": "15/12/2026 06:00"},
        "response": {"InformarInicioViagemCargaResult": ok(True)},
    },
})

# ---------------------------------------------------------------------- route monitoring
BEGIN = datetime.datetime(2026, 12, 15, 9, 0, 0, 0, BRT)
END = datetime.datetime(2026, 12, 15, 9, 30, 0, 0, BRT)
ITEM = {"Sequencia": 255, "Codigo": "P-1", "Descricao": "Picanha <maturada> & resfriada", "Unidade": "KG",
        "Quantidade": Decimal("2.000"), "ValorUnitario": Decimal("89.90"), "PesoUnitario": Decimal("1.000"),
        "PesoTotalBruto": Decimal("2.150"), "PesoTotalLiquido": Decimal("2.000"), "PesoLiquidoUnitario": Decimal("1.000"),
        "CubagemUnitaria": Decimal("0.0025"), "Lote": "L-7",
        "ValidoAte": datetime.datetime(2027, 1, 15, 0, 0, 0, 0, BRT), "FabricadoEm": NIL, "DiasValidade": 30}
NOTA = {"Sequencia": 1, "Numero": "12345", "Serie": 1, "EstimativaInicio": BEGIN, "EstimativaFim": END,
        "Peso": Decimal("10.5"), "PesoLiquido": NIL, "Cubagem": NIL, "Valor": Decimal("99999999999999999.99"),
        "NomeVendedor": "José Conceição", "Itens": {"Item": [ITEM]}, "DivisaoEmpresarial": 0, "QtdCaixas": 40,
        "OrdemEspecial": False, "NumeroPedido": 555}
ENTREGA = {"Sequencia": 7, "Codigo": "CLI-1", "Latitude": Decimal("-23.550520"), "Longitude": Decimal("-46.633308"),
           "EstimativaInicio": BEGIN, "EstimativaFim": END, "Peso": NIL, "Cubagem": NIL, "Valor": NIL,
           "NotasFiscais": {"NotaFiscal": [NOTA]}, "QtdCaixas": 40, "TempoEntrega": 30}

SCENARIOS.update({
    ("/Ravex", "ImportarViagem"): {
        "request": {"Login": "integra", "Senha": "s3gr3do", "Viagem": {
            "Identificador": "V-2026-1215",
            "EstimativaInicio": datetime.datetime(2026, 12, 15, 6, 0, 0, 0, BRT),
            "EstimativaFim": datetime.datetime(2026, 12, 15, 18, 30, 0, 500000, BRT),
            "IdCliente": 0, "IdEmbarcador": 0, "IdUnidade": 12, "CNPJUnidade": "12345678000199", "IdCooperativa": 0,
            "IdTransportadora": 0, "TemperaturaMinima": -18, "TemperaturaMaxima": -12, "Produto": ABSENT, "Placa": "ABC1D23",
            "Peso": Decimal("12345678901234.567891"), "Valor": NIL, "Cubagem": Decimal("0.001"), "ViagemPrioritaria": 1,
            "Entregas": {"Entrega": [ENTREGA]}, "QtdCaixas": 40, "PossuiOrdemEspecial": True,
            "InicioCarregamento": datetime.datetime(2026, 12, 15, 5, 0, 0, 0, UTC), "FimCarregamento": NIL,
            "InicioPreFrio": NIL}},
        "response": {"ImportarViagemResult": {"Id": 987, "Mensagem": "Viagem importada"}},
    },
    ("/Ravex", "RetornarAnomalias"): {
        "request": {"Login": "integra", "Senha": "s3gr3do", "CNPJEmissor": "12345678000199", "viagemFechadas": True,
                    "viagensCanceladas": False, "periodoHoras": 24},
        "response": {"RetornarAnomaliasResult": {"Anomalia": [
            {"TipoRetorno": 2, "SenhaControle": "SC-1", "Motivo": "Avaria", "IdSetor": 3, "IdArea": 4, "IdUsuario": 5,
             "IdOperador": 6, "NumeroNF": "12345", "IdViagem": 987, "DevolucaoContabil": True,
             "ItensDevolvidos": {"ItemAnomalia": [
                 {"Codigo": "P-1", "QtdeDevolvida": Decimal("1.500"), "PesoBrutoDevolvido": Nil,
                  "PesoLiquidoDevolvido": Decimal("12345678901234567.891"), "IdSetor": 3, "IdArea": 4},
                 {"Codigo": "P-2", "QtdeDevolvida": Nil, "PesoBrutoDevolvido": Nil, "PesoLiquidoDevolvido": Nil,
                  "IdSetor": 0, "IdArea": 0}]}},
            {"TipoRetorno": 1, "IdSetor": 0, "IdArea": 0, "IdUsuario": 0, "IdOperador": 0, "IdViagem": 988,
             "DevolucaoContabil": False},
        ]}},
    },
    # ------------------------------------------------------------------ meat traceability
    ("/SafeTrace", "xml"): {
        "request": {"xml": '<rastreabilidade><lote id="7">Carne &amp; osso</lote></rastreabilidade>', "codigoEmpresa": "0042",
                    "senha": ""},
        "response": {"xmlResult": "OK: 1 lote <recebido>"},
    },
})

# ---------------------------------------------------------------------- postal codes (rpc/encoded)


def cep_answer(operation, rows):
    items = "".join(
        '<item xsi:type="NS2:CepStruct">%s</item>'
        % "".join('<%s xsi:type="xsd:string">%s</%s>' % (k, v, k) for k, v in row) for row in rows)
    return (
        '<?xml version="1.0" encoding="utf-8"?>'
        '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
        'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
        'xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">'
        '<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">'
        '<NS1:%sResponse xmlns:NS1="urn:U_SDM-ISDMCep" xmlns:NS2="urn:ActionWebService">'
        '<return xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="NS2:CepStruct[%d]">%s</return>'
        '</NS1:%sResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>' % (operation, len(rows), items, operation))


SE = [("cod_munic", "3550308"), ("cep", "01001000"), ("endereco", "Praça da Sé"), ("uf", "SP"),
      ("nome_munic", "São Paulo"), ("bairro", "Sé")]
SCENARIOS.update({
    ("/Cep", "ConsultaCep"): {
        "request": {"pHashAut": "h4sh", "cep": "01001000", "pInfo": ""},
        "raw_response": cep_answer("ConsultaCep", [SE]),
    },
    ("/Cep", "ConsultaEndereco"): {
        "request": {"pHashAut": "h4sh", "endereco": "Rua Direita", "bairro": "", "nome_munic": "São Paulo", "uf": "SP",
                    "limit": 2, "pInfo": "x"},
        "raw_response": cep_answer("ConsultaEndereco", [
            SE, [("cod_munic", "3550308"), ("cep", "01002000"), ("endereco", "Rua Direita &amp; Travessa"), ("uf", "SP"),
                 ("nome_munic", "São Paulo"), ("bairro", "")]]),
    },
})
