// Tables, views and fixed rows of the emulated ERP database.
#include "NordaErp.h"
#include "SqliteUtil.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace NordaErp {

namespace {
// Executed as one script. No table declares a foreign key, so writers keep references consistent
// themselves. norda_ven__v_pedidos_faturados calls ora_user(), which SQLite looks up when the view
// is queried, not when it is created: the script runs on a plain connection, but readers need the
// function registered. The view yields one row per receivable, each with the order's full
// quantity: an order of 100 with three receivables gives three rows of 100, so a plain sum would
// say 300. Orders without a team, a receivable or a norda_ven__pedido_faturado row drop out.
const char *kSchema = R"SQL(
CREATE TABLE dual (dummy TEXT);
INSERT INTO dual VALUES ('X');

CREATE TABLE norda__role (role_name TEXT PRIMARY KEY, salt TEXT NOT NULL, password_hash TEXT NOT NULL);
CREATE TABLE norda__usuario_empresa (username TEXT NOT NULL, codigo_empresa INTEGER NOT NULL,
  PRIMARY KEY (username, codigo_empresa));
CREATE TABLE norda__erro_regra (prioridade INTEGER PRIMARY KEY, padrao TEXT NOT NULL, mensagem TEXT NOT NULL);
CREATE TABLE norda__entidade (id_entidade INTEGER PRIMARY KEY, nome TEXT NOT NULL);
CREATE VIEW norda_ven__v_entidade AS SELECT id_entidade, nome FROM norda__entidade;

CREATE TABLE norda_fis__empresa (codigo_empresa INTEGER PRIMARY KEY, razao_social TEXT NOT NULL,
  uf TEXT, cidade TEXT, logotipo BLOB);
CREATE TABLE norda_ven__parametros (codigo_empresa INTEGER PRIMARY KEY, filtro_digitacao_pedido INTEGER NOT NULL DEFAULT 0);

CREATE TABLE norda_rh__funcionario (username TEXT PRIMARY KEY, id_entidade INTEGER NOT NULL, nome TEXT);
CREATE TABLE norda_ven__equipe_venda (id_equipe_venda INTEGER PRIMARY KEY, codigo_equipe_venda TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL);
CREATE TABLE norda_ven__equipe_venda_usuario (id_equipe_venda INTEGER NOT NULL, username TEXT NOT NULL,
  visualiza_pedido_equipe INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (id_equipe_venda, username));
CREATE INDEX ix_evu_username ON norda_ven__equipe_venda_usuario (username);
CREATE TABLE norda_ven__equipe_venda_membro (id_equipe_venda INTEGER NOT NULL, codigo_representante INTEGER NOT NULL,
  PRIMARY KEY (id_equipe_venda, codigo_representante));
CREATE INDEX ix_evm_representante ON norda_ven__equipe_venda_membro (codigo_representante);

CREATE TABLE norda_fin__representante (codigo_representante INTEGER PRIMARY KEY, razao_social TEXT NOT NULL,
  nome_fantasia TEXT, id_entidade INTEGER NOT NULL);
CREATE TABLE norda_fin__cliente (codigo_cliente INTEGER PRIMARY KEY, razao_social TEXT NOT NULL, cidade TEXT, uf TEXT);
CREATE TABLE norda_fin__regiao_venda (sequencial_regiao_venda INTEGER PRIMARY KEY, descricao TEXT NOT NULL);
CREATE TABLE norda_ven__produto (sequencial_produto INTEGER PRIMARY KEY, descricao TEXT NOT NULL,
  tipo_unidade_medida TEXT NOT NULL);
CREATE TABLE norda_ven__tabela_preco (sequencial_tabela_preco INTEGER PRIMARY KEY, numero_tabela INTEGER NOT NULL,
  descricao TEXT NOT NULL);

CREATE TABLE norda_ven__pedido (sequencial_pedido INTEGER PRIMARY KEY, codigo_empresa INTEGER NOT NULL,
  codigo_cliente INTEGER NOT NULL, codigo_representante INTEGER NOT NULL, sequencial_regiao_venda INTEGER NOT NULL,
  sequencial_tabela_preco INTEGER NOT NULL, id_equipe_venda INTEGER, usuario_digitacao TEXT NOT NULL,
  data_pedido DATE NOT NULL, data_faturamento DATE, sequencial_romaneio INTEGER);
CREATE INDEX ix_pedido_empresa_data ON norda_ven__pedido (codigo_empresa, data_faturamento);
CREATE INDEX ix_pedido_representante ON norda_ven__pedido (codigo_representante, codigo_empresa);
CREATE TABLE norda_ven__item_pedido (sequencial_pedido INTEGER NOT NULL, sequencial_produto INTEGER NOT NULL,
  quantidade REAL NOT NULL, comissao REAL NOT NULL, sequencial_tabela_preco INTEGER,
  PRIMARY KEY (sequencial_pedido, sequencial_produto)) WITHOUT ROWID;
CREATE INDEX ix_item_pedido_comissao ON norda_ven__item_pedido (sequencial_pedido, comissao, sequencial_tabela_preco);

CREATE TABLE norda_mat__nota_saida (sequencial_nota_saida INTEGER PRIMARY KEY, sequencial_pedido INTEGER NOT NULL,
  codigo_empresa INTEGER NOT NULL, codigo_cliente INTEGER NOT NULL, situacao TEXT NOT NULL, data_emissao DATE NOT NULL);
CREATE INDEX ix_nota_saida_pedido ON norda_mat__nota_saida (sequencial_pedido);
CREATE TABLE norda_ven__item_saida_produto (sequencial_nota_saida INTEGER NOT NULL, sequencial_produto INTEGER NOT NULL,
  quantidade REAL NOT NULL, peso REAL NOT NULL, tipo_unidade_medida TEXT NOT NULL, valor_unitario REAL,
  PRIMARY KEY (sequencial_nota_saida, sequencial_produto)) WITHOUT ROWID;

CREATE TABLE norda_fin__titulo_receber (sequencial_titulo_receber INTEGER PRIMARY KEY, sequencial_pedido INTEGER NOT NULL,
  sequencial_nota_saida INTEGER NOT NULL, parcela INTEGER NOT NULL, valor REAL NOT NULL,
  data_vencimento DATE NOT NULL, data_liquidacao DATE);
CREATE INDEX ix_titulo_pedido ON norda_fin__titulo_receber (sequencial_pedido);
CREATE TABLE norda_fin__especie_comissao (sequencial_especie_comissao INTEGER PRIMARY KEY, descricao TEXT NOT NULL,
  operacao TEXT NOT NULL CHECK (operacao IN ('C', 'D')));
CREATE TABLE norda_fin__conta_corrente_agente (sequencial_lancamento INTEGER PRIMARY KEY,
  sequencial_pedido INTEGER NOT NULL, codigo_representante INTEGER NOT NULL, aliquota_comissao REAL NOT NULL,
  data DATE NOT NULL, valor_base REAL NOT NULL, valor REAL NOT NULL, sequencial_especie_comissao INTEGER NOT NULL,
  sequencial_titulo_liberacao INTEGER);
CREATE INDEX ix_cca_data ON norda_fin__conta_corrente_agente (data, codigo_representante);
CREATE INDEX ix_cca_pedido ON norda_fin__conta_corrente_agente (sequencial_pedido, aliquota_comissao);
-- An agent's orders of a period (his statement of account).
CREATE INDEX ix_pedido_representante_data ON norda_ven__pedido (codigo_representante, codigo_empresa, data_faturamento);

-- Invoiced totals per order, kept by the invoicing routine (valid invoices only).
CREATE TABLE norda_ven__pedido_faturado (sequencial_pedido INTEGER PRIMARY KEY, quantidade REAL NOT NULL,
  peso REAL NOT NULL, valor REAL NOT NULL);
-- Invoiced orders with their receivables, as the connected user may see them: orders of the
-- user's sales teams, and only his own orders where he does not see the whole team's.
CREATE VIEW norda_ven__v_pedidos_faturados AS
SELECT p.sequencial_pedido, tr.sequencial_titulo_receber, p.codigo_empresa,
       e.codigo_equipe_venda, e.descricao descricao_equipe_venda,
       p.codigo_representante, r.razao_social nome_representante,
       pf.quantidade quantidade_faturado, pf.peso peso_faturado,
       pf.quantidade quantidade_recebido, pf.peso peso_recebido
  FROM norda_ven__pedido p
  JOIN norda_ven__pedido_faturado pf ON pf.sequencial_pedido = p.sequencial_pedido
  JOIN norda_fin__titulo_receber tr ON tr.sequencial_pedido = p.sequencial_pedido
  JOIN norda_ven__equipe_venda e ON e.id_equipe_venda = p.id_equipe_venda
  JOIN norda_fin__representante r ON r.codigo_representante = p.codigo_representante
  JOIN norda_ven__equipe_venda_usuario evu ON evu.id_equipe_venda = p.id_equipe_venda AND evu.username = ora_user()
 WHERE evu.visualiza_pedido_equipe = 1 OR p.usuario_digitacao = ora_user();

CREATE TABLE norda_fis__contabilizacao_pendente (codigo_empresa INTEGER NOT NULL, data DATE NOT NULL,
  chave TEXT NOT NULL, especie TEXT NOT NULL, documento TEXT NOT NULL, descricao_erro TEXT NOT NULL);
CREATE TABLE norda_fis__inconsistencia_contabilizacao (codigo_empresa INTEGER, data DATE, chave TEXT,
  especie TEXT, documento TEXT, descricao_erro TEXT);
)SQL";
}

// Runs the script, then fills three tables: message rules, commission kinds and the role. No
// transaction is opened here, so a caller should not keep the database after an exception;
// WriteDemoFile discards its scratch file in that case. GenerateDemo comes afterwards, on the same
// connection.
void CreateSchema(QSqlDatabase &db, const QString &rolePassword)
{
    // Qt's SQLite driver runs one statement per query, so the script goes to the raw handle. It
    // belongs to the connection: `db` must stay open throughout.
    sqlite3 *h = Sqlite::handle(db);
    // Must precede the inserts below, since SQLite cannot prepare a statement for a table that
    // does not exist yet. There is no IF NOT EXISTS, so a second run on the same database fails at
    // the first table, dual.
    Sqlite::exec(h, kSchema);

    // Error-message rules: the first rule (by priority) whose pattern the error text holds
    // words the message; the empty pattern is the default.
    Sqlite::Statement rule(h, "INSERT INTO norda__erro_regra VALUES (?, ?, ?)");
    // Lower numbers win, so narrow patterns stand before broad ones: "ORA-00001: unique constraint
    // (X.PK_EQUIPE_VENDA) violated" holds the patterns of 7 and 10 and gets the message of 7. Some
    // meanings appear twice, once for Oracle's code and once for SQLite's wording, as with 10 and
    // 11 or 45 and 46; change both together. Numbers must be unique, being the primary key. A new
    // rule belongs below 9999, whose empty pattern fits every text. {erro} is stored as it stands,
    // not filled in here.
    const struct { int prio; const char *pattern; const char *message; } rules[] = {
        {5, "FK_PEDIDO_CLIENTE) violated - parent key not found", "O cliente informado não está cadastrado."},
        {6, "FK_ITEM_PEDIDO_PRODUTO) violated - parent key not found", "O produto informado não está cadastrado."},
        {7, "PK_EQUIPE_VENDA) violated", "Já existe uma equipe de venda com este código."},
        {10, "ORA-00001", "Registro já cadastrado. Verifique os dados informados."},
        {11, "UNIQUE constraint failed", "Registro já cadastrado. Verifique os dados informados."},
        {20, "ORA-01722", "Valor numérico inválido. Verifique os dados informados."},
        {30, "ORA-01400", "Há campos obrigatórios não preenchidos."},
        {31, "NOT NULL constraint failed", "Há campos obrigatórios não preenchidos."},
        {40, "ORA-02292", "O registro não pode ser excluído: há outros registros que dependem dele."},
        {41, "FOREIGN KEY constraint failed", "O registro faz referência a um cadastro que não existe, ou outros registros dependem dele."},
        {45, "ORA-00054", "O registro está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente."},
        {46, "database is locked", "O registro está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente."},
        {50, "ORA-01979", "Senha da função de banco de dados inválida. Verifique a configuração."},
        {55, "ORA-03113", "A conexão com o banco de dados foi perdida. Saia do sistema e entre novamente."},
        {56, "ORA-03114", "A conexão com o banco de dados foi perdida. Saia do sistema e entre novamente."},
        {60, "no such", "Objeto do banco de dados não encontrado. Informe o suporte técnico."},
        {9999, "", "Ocorreu um erro ao processar a operação.\nDetalhe: {erro}"},
    };
    // The array's order has no effect, as the priority is a column of its own. ProvokeError's
    // "database" text starts with ORA-00054 and so falls under 45, while its CTB_ONLINE text holds
    // none of the narrower patterns and ends at 9999.
    for (const auto &r : rules) {
        // The texts are UTF-8 in the source; read as Latin-1, "Já" would be stored as "JÃ¡".
        rule.bind(1, r.prio).bind(2, QString::fromUtf8(r.pattern)).bind(3, QString::fromUtf8(r.message));
        rule.step();
    }

    // The ids are fixed because norda_fin__conta_corrente_agente refers to them in
    // sequencial_especie_comissao; renumbering would change what existing entries mean. The third
    // value must be C or D, or the table's CHECK rejects the row. Without a column list, values go
    // by position, so a column added to the table breaks these inserts until they supply it.
    Sqlite::Statement esp(h, "INSERT INTO norda_fin__especie_comissao VALUES (?, ?, ?)");
    esp.bind(1, 1).bind(2, QStringLiteral("Comissão sobre recebimento")).bind(3, QStringLiteral("C")).step();
    esp.bind(1, 2).bind(2, QStringLiteral("Estorno de comissão (devolução)")).bind(3, QStringLiteral("D")).step();
    esp.bind(1, 3).bind(2, QStringLiteral("Bônus de campanha")).bind(3, QStringLiteral("C")).step();

    // The salt is kept and hashed as hex text without leading zeros, so its length varies: 255
    // would give "ff", not sixteen digits. It is drawn afresh on each call, so two files made with
    // the same password and scale still differ in this row.
    const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Whoever checks a password has to repeat this exactly: salt text first, then the password's
    // UTF-8 bytes, no separator, SHA-256, lower-case hex. With salt "1f" and password "abc" the
    // bytes hashed are those of "1fabc". A change here leaves the hashes in existing files
    // unmatched.
    const QByteArray hash = QCryptographicHash::hash(salt + rolePassword.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The order is role_name, salt, password_hash. The last two are both TEXT, so SQLite would
    // accept them swapped and no password would match afterwards.
    Sqlite::Statement role(h, "INSERT INTO norda__role VALUES ('NORDA_USER', ?, ?)");
    role.bind(1, QString::fromLatin1(salt)).bind(2, QString::fromLatin1(hash)).step();
}

}
