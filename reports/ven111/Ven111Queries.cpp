/*
 * Composes the Oracle SQL for the commission report as lists of text lines; only AbreRelatorio
 * runs anything. Two branches, invoiced items and settled ledger entries, are joined by a union
 * and totalled in totais, and relatorioSobre and resumoSobre wrap those totals as the derived
 * table z, so detail and summary add up from the same rows. The drill-down in explica reuses the
 * same branch sources and value expressions without the totalling, so a change to a branch's
 * conditions reaches report and drill-down together. The fragments fit by position: source lists
 * end inside an open WHERE, and whatever is appended there must start with "and". The lookup and
 * check statements at the end stand alone and share only the team list and the visibility
 * condition.
 */
#include "Ven111Queries.h"

#include "platform/db/RunScope.h"

namespace {

// What an invoice item and a ledger entry contribute, as the report's branches compute it.
const char *const kValorFaturado =
    "nvl((decode(isp.tipo_unidade_medida,'U', isp.quantidade, isp.peso) * isp.valor_unitario),0)";
// The sign comes from the entry's kind: a valor_base of 100 counts as 100 when operacao is 'C' and
// as -100 for anything else, NULL included, because the else branch takes it. The text relies on
// the aliases c and ec of recebidoSources, so it works only in a select over those sources.
const char *const kValorRecebido = "case when ec.operacao = 'C' then c.valor_base else c.valor_base * (-1) end";
const char *const kValorComissao = "case when ec.operacao = 'C' then c.valor else c.valor * (-1)end";

// Invoiced items of the period (branch A): sources and conditions.
QStringList faturadoSources()
{
    // The list starts at FROM and leaves the WHERE open for more conditions. The inline view fu
    // holds the teams of the connected database user, so an order is read only through a team that
    // user belongs to. With visualiza_pedido_equipe at 1 the decode compares usuario_digitacao
    // with itself and colleagues' orders pass; otherwise just the orders the user typed do. In the
    // same way :codigo_representante = 0 compares the agent with himself, which admits every
    // agent.
    return {
        "                from norda_fin.representante re, norda_fin.cliente c, norda_ven.produto pr,",
        "                     norda_ven.item_saida_produto isp, norda_fin.regiao_venda rv, norda_ven.pedido pd,",
        "                     norda_ven.item_pedido ip, norda_fis.empresa emp, norda_mat.nota_saida ns,",
        "                     norda_fin.representante rp, norda_ven.tabela_preco tp,",
        "                     (select evu.id_equipe_venda, evu.visualiza_pedido_equipe, e.codigo_equipe_venda,",
        "                             e.descricao descricao_equipe_venda",
        "                        from norda_rh.funcionario f, norda_ven.equipe_venda_usuario evu, norda_ven.equipe_venda e",
        "                       where f.username   = user",
        "                         and evu.username = f.username",
        "                         and e.id_equipe_venda = evu.id_equipe_venda) fu",
        "               where ns.codigo_empresa           = emp.codigo_empresa",
        "                 and ns.sequencial_nota_saida    = isp.sequencial_nota_saida",
        "                 and ns.sequencial_pedido        = pd.sequencial_pedido",
        "                 and pd.codigo_representante     = re.codigo_representante",
        "                 and ns.codigo_cliente           = c.codigo_cliente",
        "                 and isp.sequencial_produto      = pr.sequencial_produto",
        "                 and pd.sequencial_regiao_venda  = rv.sequencial_regiao_venda",
        "                 and rp.codigo_representante     = pd.codigo_representante",
        "                 and ip.sequencial_pedido        = pd.sequencial_pedido",
        "                 and ip.sequencial_produto       = isp.sequencial_produto",
        "                 and tp.sequencial_tabela_preco  = nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco)",
        "                 and ns.situacao not in ('C','R')",
        "                 and pd.id_equipe_venda          is not null",
        "                 and pd.id_equipe_venda          = fu.id_equipe_venda",
        "                 and pd.usuario_digitacao        = decode(fu.visualiza_pedido_equipe,1,pd.usuario_digitacao,user)",
        "                 and pd.codigo_empresa = :codigo_empresa",
        "                 and pd.codigo_representante = decode(:codigo_representante,0, pd.codigo_representante, :codigo_representante)",
        "                 and pd.data_faturamento between :data_inicial and :data_final",
        "                 and ((:filtrar_equipe = 0) or ((:filtrar_equipe = 1) and (fu.codigo_equipe_venda in (select c.caracter from norda.clausula_in c where c.chave = 10))))",
    };
}

// Settled commissions of the period (branch B): sources and conditions. `narrow` adds
// conditions to the ledger entries the price table per order and rate is chosen from.
// `porAgente`: the table is chosen per order, rate and agent of the entries it is chosen from,
// and an entry is read under its order's agent only where that agent has an entry of the order
// and rate himself: what a run filtered on each agent reads, for all agents at once.
QStringList recebidoSources(const QStringList &narrow = {}, bool porAgente = false)
{
    // Both prefixes carry their own trailing comma and are empty without porAgente, so the %1
    // places vanish and leave valid SQL. The agent has to enter both halves of the union and the
    // GROUP BY together, since the halves must have matching columns and the min is taken per
    // group.
    const QString c = porAgente ? QStringLiteral("c.codigo_representante, ") : QString();
    const QString s = porAgente ? QStringLiteral("s.codigo_representante, ") : QString();
    // First half of the price table choice: ledger entries whose rate equals the commission of an
    // item of the order take that item's table, or the order's when the item has none. The min
    // then settles ties: if order 50 has items at 3% in tables 7 and 9, its entries at 3% go to
    // table 7. One row per order and rate is what keeps the later join from multiplying entries.
    QStringList s1{
        "                from norda_fin.conta_corrente_agente c, norda_ven.v_pedidos_faturados v, norda_fin.especie_comissao ec,",
        "                     (select t.*, tp.numero_tabela, tp.descricao descricao_tabela",
        QStringLiteral("                        from (select %1s.sequencial_pedido, s.aliquota_comissao, min(sequencial_tabela_preco) sequencial_tabela_preco").arg(s),
        QStringLiteral("                                from (select %1c.sequencial_pedido, c.aliquota_comissao,").arg(c),
        "                                             nvl(ip.sequencial_tabela_preco, p.sequencial_tabela_preco) sequencial_tabela_preco",
        "                                        from norda_fin.conta_corrente_agente c, norda_ven.item_pedido ip, norda_ven.pedido p",
        "                                       where ip.sequencial_pedido = p.sequencial_pedido",
        "                                         and p.sequencial_pedido = c.sequencial_pedido",
        "                                         and ip.comissao = c.aliquota_comissao",
        "                                         and p.codigo_empresa = :codigo_empresa",
        "                                         and c.codigo_representante = decode(:codigo_representante,0, c.codigo_representante, :codigo_representante)",
        "                                         and c.data between :data_inicial and :data_final"};
    // Second half: rates that no item of the order carries fall back to the order's own table. If
    // the items are at 3% and an entry is at 2.5%, the entry lands here. The join to item_pedido
    // repeats the row once per item, which is harmless because the grouping outside collapses the
    // repeats.
    QStringList s2{
        "                                      union all",
        QStringLiteral("                                      select %1c.sequencial_pedido, c.aliquota_comissao, p.sequencial_tabela_preco sequencial_tabela_preco").arg(c),
        "                                        from norda_fin.conta_corrente_agente c, norda_ven.item_pedido ip, norda_ven.pedido p",
        "                                       where ip.sequencial_pedido = p.sequencial_pedido",
        "                                         and p.sequencial_pedido = c.sequencial_pedido",
        "                                         and p.codigo_empresa = :codigo_empresa",
        "                                         and c.codigo_representante = decode(:codigo_representante,0, c.codigo_representante, :codigo_representante)",
        "                                         and c.data between :data_inicial and :data_final"};
    // The NOT EXISTS is the exact complement of the first half's rate match, so an order and rate
    // never draws candidates from both halves. It belongs to the second half alone, which is why
    // it opens this list and not the shared part before it.
    QStringList rest{
        "                                         and NOT EXISTS (SELECT 1",
        "                                                           FROM NORDA_VEN.ITEM_PEDIDO IPP",
        "                                                          WHERE IPP.COMISSAO = C.ALIQUOTA_COMISSAO",
        "                                                            AND IPP.SEQUENCIAL_PEDIDO = C.SEQUENCIAL_PEDIDO)) s",
        QStringLiteral("                               group by %1s.sequencial_pedido, s.aliquota_comissao) t,").arg(s),
        "                             norda_ven.tabela_preco tp",
        "                       where tp.sequencial_tabela_preco = t.sequencial_tabela_preco) tabela_preco",
        "               where c.sequencial_especie_comissao = ec.sequencial_especie_comissao",
        "                 and tabela_preco.sequencial_pedido = c.sequencial_pedido",
        "                 and tabela_preco.aliquota_comissao = c.aliquota_comissao"};
    // With porAgente the choice holds one row per agent as well, so the join needs the agent too.
    // If agents 10 and 20 both have entries of order 50 at 3%, there are two choice rows, and
    // without this condition every such entry would match both and its value would count twice.
    if (porAgente) rest << "                 and tabela_preco.codigo_representante = v.codigo_representante";
    // The period is tested again here because the earlier test only limits the entries that a
    // table is chosen from; this one limits the entries that are counted. The c inside the team
    // subquery is clausula_in and hides the ledger's alias c there.
    rest << "                 and c.sequencial_pedido = v.sequencial_pedido"
         << "                 and c.sequencial_titulo_liberacao = v.sequencial_titulo_receber"
         << "                 and v.codigo_empresa = :codigo_empresa"
         << "                 and v.codigo_representante = decode(:codigo_representante,0, v.codigo_representante, :codigo_representante)"
         << "                 and c.data between :data_inicial and :data_final"
         << "                 and ((:filtrar_equipe = 0) or ((:filtrar_equipe = 1) and (v.codigo_equipe_venda in (select c.caracter from norda.clausula_in c where c.chave = 10))))";
    // The order of the pieces matters: narrow goes in twice, once at the end of each half's WHERE,
    // so both halves choose from the same entries. Its lines must therefore start with "and" and
    // use only aliases known in both halves, such as c, ip and p.
    return s1 + narrow + s2 + narrow + rest;
}

// Branch B's groups: one per order and ledger rate (with what the order determines), as lines.
const char *const kGrupoRecebido[] = {
    "v.codigo_equipe_venda, v.descricao_equipe_venda, v.codigo_representante, v.nome_representante,",
    "c.aliquota_comissao, v.sequencial_pedido, tabela_preco.sequencial_tabela_preco,",
    "tabela_preco.numero_tabela, v.quantidade_faturado, v.peso_faturado,",
    "v.quantidade_recebido, v.peso_recebido",
};

// Invoiced items and settled commissions of the period (alias x), then their totals per team,
// agent, rate and table: the select both report statements read as z.
QStringList totais(bool porAgente = false)
{
    // Columns of the two branches meet by position, so a column added to one needs its
    // counterpart, or a 0, at the same place in the other. The invoiced branch passes its items on
    // unsummed; the ledger branch sums values but takes the received quantity and weight from its
    // group keys. A group of three entries with a received quantity of 10 thus adds 10, not 30.
    QStringList sql{
        "select x.codigo_equipe_venda, x.descricao_equipe_venda, x.codigo_representante, x.nome_representante,",
        "             x.comissao, x.sequencial_tabela_preco, x.numero_tabela,",
        "             sum(x.valor_faturado) valor_faturado, sum(x.quantidade_faturado) quantidade_faturado,",
        "             sum(x.peso_faturado) peso_faturado, sum(x.quantidade_recebido) quantidade_recebido,",
        "             sum(x.peso_recebido) peso_recebido, sum(x.valor_recebido) valor_recebido,",
        "             sum(x.valor_comissao) valor_comissao",
        "        from (select fu.codigo_equipe_venda, fu.descricao_equipe_venda, pd.codigo_representante,",
        "                     rp.razao_social nome_representante, ip.comissao, pd.sequencial_pedido,",
        "                     nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco) sequencial_tabela_preco,",
        "                     tp.numero_tabela, isp.quantidade quantidade_faturado, isp.peso peso_faturado,",
        "                     0 quantidade_recebido, 0 peso_recebido,",
        QStringLiteral("                     %1 valor_faturado,").arg(QLatin1String(kValorFaturado)),
        "                     0 valor_recebido, 0 valor_comissao"};
    sql << faturadoSources();
    // It must be UNION ALL: a plain UNION would merge two invoice items that happen to have equal
    // figures and lose one of them from the sums.
    sql << "              union all"
        << "              select v.codigo_equipe_venda, v.descricao_equipe_venda, v.codigo_representante, v.nome_representante,"
        << "                     c.aliquota_comissao, v.sequencial_pedido, tabela_preco.sequencial_tabela_preco,"
        << "                     tabela_preco.numero_tabela, 0 quantidade_faturado, 0 peso_faturado,"
        << "                     v.quantidade_recebido, v.peso_recebido, 0 valor_faturado,"
        << QStringLiteral("                     sum(%1) valor_recebido,").arg(QLatin1String(kValorRecebido))
        << QStringLiteral("                     sum(%1) valor_comissao").arg(QLatin1String(kValorComissao));
    sql << recebidoSources({}, porAgente);
    // The first line of the keys gets the GROUP BY and the others only padding; the commas are
    // already part of the key texts. Every plain column in the branch's select has to be among
    // these keys, or the server rejects the statement.
    for (const char *keys : kGrupoRecebido)
        sql << (keys == kGrupoRecebido[0] ? "               group by " : "                        ") + QLatin1String(keys);
    sql.last() += ") x";
    // The order number is left out of this grouping, so the orders of a team, agent, rate and
    // table add up to one line. It is still needed inside x, where it keeps the ledger groups of
    // different orders apart.
    sql << "       group by x.codigo_equipe_venda, x.descricao_equipe_venda, x.codigo_representante, x.nome_representante,"
        << "                x.comissao, x.sequencial_tabela_preco, x.numero_tabela";
    return sql;
}

// A select as the report statements' derived table z.
QStringList comoZ(QStringList select)
{
    // The list is a copy, so the caller's totals stay unchanged and can be wrapped again. It must
    // hold at least one line, since first and last are edited in place.
    select.first().prepend(QStringLiteral("from ("));
    select.last() += QStringLiteral(") z");
    return select;
}

// The detail and the summary, composed around the totals they read as z. `more` adds columns.
QStringList relatorioSobre(const QStringList &totais, const QStringList &more = {})
{
    // The window of quantidade_aliquotas orders by its own partition keys, so all rows of a
    // partition are peers and the running count is already the full count: an agent with three
    // lines in a team shows 3 on each of them.
    QStringList sql{
        "select z.codigo_equipe_venda, z.codigo_equipe_venda id_equipe_venda, z.descricao_equipe_venda equipe,",
        "       z.codigo_representante, z.codigo_representante||' '||z.nome_representante agente,",
        "       z.comissao aliquota_comissao, z.sequencial_tabela_preco, z.numero_tabela,",
        "       z.quantidade_faturado, z.peso_faturado, z.valor_faturado,",
        "       z.quantidade_recebido, z.peso_recebido, z.valor_recebido, z.valor_comissao,",
        "       count(*)over(partition by z.codigo_equipe_venda, z.codigo_representante order by z.codigo_equipe_venda, z.codigo_representante) quantidade_aliquotas"};
    // The fixed columns end without a comma, so one is added only when more columns follow. The
    // last line of `more` must not end in a comma itself, as FROM comes next.
    if (!more.isEmpty()) sql.last() += QLatin1Char(',');
    sql << more;
    sql << comoZ(totais);
    // Team codes are sorted as numbers, so 9 comes before 10, where text order would put 10 first.
    // This requires every team code in the result to be numeric.
    sql << "order by to_number(z.codigo_equipe_venda), z.codigo_representante, z.numero_tabela";
    return sql;
}

// The summary's figures per price table.
const char *const kSomasResumo[] = {
    "       sum(z.quantidade_faturado) quantidade_faturado, sum(z.peso_faturado) peso_faturado,",
    "       sum(z.valor_faturado) valor_faturado, sum(z.quantidade_recebido) quantidade_recebido,",
    "       sum(z.peso_recebido) peso_recebido, sum(z.valor_recebido) valor_recebido,",
    "       sum(z.valor_comissao) valor_comissao,",
    "       case when sum(z.valor_recebido) = 0 then 0 else (sum(z.valor_comissao) / sum(z.valor_recebido))*100 end aliquota_comissao"};

// One row per table number, highest received value first; lines without a number form one group of
// their own. The rate is recomputed from the sums instead of averaged over the lines: a commission
// of 30 on 1000 received gives 3, and a received sum of 0 gives 0 instead of a division error.
QStringList resumoSobre(const QStringList &totais)
{
    QStringList sql{"select z.numero_tabela,"};
    for (const char *line : kSomasResumo) sql << QLatin1String(line);
    sql << comoZ(totais);
    sql << "group by z.numero_tabela" << "order by sum(z.valor_recebido) desc";
    return sql;
}

// The summary's columns (QResumo's names), and their names on a detail line that carries them.
const char *const kCamposResumo[] = {"numero_tabela", "quantidade_faturado", "peso_faturado", "valor_faturado",
                                     "quantidade_recebido", "peso_recebido", "valor_recebido", "valor_comissao",
                                     "aliquota_comissao"};
// The detail already has columns such as peso_faturado for its own figures, so the group's figure
// becomes resumo_peso_faturado. The table number is the same for the line and its group and keeps
// its name.
QString naLinha(const QString &campo)
{
    return campo == QLatin1String("numero_tabela") ? campo : QStringLiteral("resumo_") + campo;
}

// The detail, each line also carrying the summary's figures of its group (`grupo`: the keys the
// summary groups by): the summary's sums over the same rows of z, as windows of the same
// statement, and RESUMO_LINHA, 1 on one line of each group.
QStringList relatorioComResumo(const QStringList &totais, const QString &grupo)
{
    // With no ORDER BY in the window, a sum covers the whole partition instead of running up to
    // the current row, so every line of a group carries the same group figures.
    const QString over = QStringLiteral("over (partition by %1)").arg(grupo);
    QStringList resumo;
    for (const char *campo : kCamposResumo) {
        const QString c = QLatin1String(campo);
        // The detail selects the table number already; a second column of that name would be
        // ambiguous to readers by name. The other entries all end in a comma because resumo_linha
        // closes the list.
        if (c == QLatin1String("numero_tabela")) continue;
        if (c == QLatin1String("aliquota_comissao"))
            // Each window in parentheses: the division is the dialect's, as between the summary's sums.
            resumo << QStringLiteral("       case when (sum(z.valor_recebido) %1) = 0 then 0 else ((sum(z.valor_comissao) %1) / "
                                     "(sum(z.valor_recebido) %1))*100 end %2,")
                          .arg(over, naLinha(c));
        else
            resumo << QStringLiteral("       sum(z.%1) %2 %3,").arg(c, over, naLinha(c));
    }
    resumo << QStringLiteral("       row_number() %1 resumo_linha").arg(over);
    return relatorioSobre(totais, resumo);
}

// The source rows behind the report's figures, one per row its branches read: an invoice item
// (branch A rows are summed as they are, so an item the joins meet twice is listed twice), or a
// ledger entry, signed as the report signs it. The order's received quantity and weight are
// counted by the report once per group of branch B: here they ride on the group's first entry.
// A row's keys are narrowed inside each branch; they are among branch B's group keys, so whole
// groups are kept or dropped and the first entry stays the same.
enum class Escopo { Linha, Tabela, Tudo };

// A row's key against the line's, as the report's GROUP BY puts rows together: equal, or both
// NULL (a line whose rate or table number is NULL keeps its figures, and so must its rows).
QString sameKey(const char *column, const char *param)
{
    return QStringLiteral("(%1 = :%2 or (%1 is null and :%2 is null))").arg(QLatin1String(column), QLatin1String(param));
}

// Builds the drill-down in four steps: pick the key conditions for the scope, write the invoiced
// select with its sources and keys, do the same for the ledger, then sort. The parameters it
// introduces (linha_equipe, linha_representante, linha_aliquota, linha_tabela,
// linha_numero_tabela) are bound by name in Ven111Explain::Prepare, so a rename has to be made in
// both places.
QStringList explica(Escopo escopo)
{
    const auto key = [](const char *column, const char *param) {
        return QStringLiteral("                 and ") + sameKey(column, param);
    };
    // faturadoKeys and recebidoKeys close the WHERE of their branch, while tableChoice goes
    // deeper, into the choice of the price table. A list left empty adds no condition, which is
    // how the whole run is listed.
    QStringList faturadoKeys, recebidoKeys, tableChoice;
    switch (escopo) {
    case Escopo::Linha:
        // The keys must be the expressions totais groups by, including the nvl that falls back to
        // the order's table. Comparing ip.sequencial_tabela_preco alone would lose the items that
        // take their table from the order.
        faturadoKeys << key("fu.codigo_equipe_venda", "linha_equipe") << key("pd.codigo_representante", "linha_representante")
                     << key("ip.comissao", "linha_aliquota")
                     << key("nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco)", "linha_tabela");
        // The table is compared here, after the choice, and must not move into tableChoice. If
        // order 50 at 3% could be in tables 7 and 9, the report puts it under 7; filtering the
        // candidates to 9 first would make 9 the minimum and list the entries under that line too.
        // Rate and order are fit for narrowing because the choice is grouped by them, so whole
        // groups stay or go.
        recebidoKeys << key("v.codigo_equipe_venda", "linha_equipe") << key("v.codigo_representante", "linha_representante")
                     << key("c.aliquota_comissao", "linha_aliquota")
                     << key("tabela_preco.sequencial_tabela_preco", "linha_tabela");
        // The price table is chosen per order and rate: only the line's rate and the orders that
        // can meet the line's team and agent are needed.
        tableChoice << QStringLiteral("                                         and ") + sameKey("c.aliquota_comissao", "linha_aliquota")
                    << "                                         and c.sequencial_pedido in (select vl.sequencial_pedido"
                    << "                                                                       from norda_ven.v_pedidos_faturados vl"
                    << QStringLiteral("                                                                      where ") +
                           sameKey("vl.codigo_equipe_venda", "linha_equipe")
                    << QStringLiteral("                                                                        and ") +
                           sameKey("vl.codigo_representante", "linha_representante") + QLatin1Char(')');
        break;
    case Escopo::Tabela:
        // A table number is known only once the table has been chosen, so this scope leaves
        // tableChoice empty and filters the outcome.
        faturadoKeys << key("tp.numero_tabela", "linha_numero_tabela");
        recebidoKeys << key("tabela_preco.numero_tabela", "linha_numero_tabela");
        break;
    case Escopo::Tudo:
        break;
    }
    // The partition is built from the same key texts as the GROUP BY in totais, so both see the
    // same groups. The entry with the lowest sequencial_lancamento carries the received figures:
    // entries 801 and 802 with a received quantity of 10 show 10 and 0, which add up to the
    // report's 10. A change to the keys therefore keeps both sides in step.
    QStringList groupKeys;
    for (const char *keys : kGrupoRecebido) groupKeys << QLatin1String(keys);
    const QString first = QStringLiteral("row_number() over (partition by %1 order by c.sequencial_lancamento) = 1")
                              .arg(groupKeys.join(QLatin1Char(' ')));
    QStringList sql{
        "select x.ramo, x.codigo_equipe_venda, x.codigo_representante, x.aliquota_comissao, x.sequencial_tabela_preco,",
        "       x.numero_tabela, x.sequencial_pedido, x.documento, x.data, x.produto, x.quantidade, x.peso, x.valor,",
        "       x.quantidade_recebido, x.peso_recebido, x.valor_recebido, x.valor_comissao,",
        "       x.nome_equipe, x.nome_representante, x.descricao_produto",
        "  from (select 'FATURADO' ramo, fu.codigo_equipe_venda, pd.codigo_representante, ip.comissao aliquota_comissao,",
        "               nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco) sequencial_tabela_preco, tp.numero_tabela,",
        "               pd.sequencial_pedido, ns.sequencial_nota_saida documento, pd.data_faturamento data,",
        "               isp.sequencial_produto produto, isp.quantidade quantidade, isp.peso peso,",
        QStringLiteral("               %1 valor,").arg(QLatin1String(kValorFaturado)),
        "               0 quantidade_recebido, 0 peso_recebido, 0 valor_recebido, 0 valor_comissao,",
        "               fu.descricao_equipe_venda nome_equipe, rp.razao_social nome_representante, pr.descricao descricao_produto"};
    sql << faturadoSources() << faturadoKeys;
    // There is no GROUP BY here, so ledger entries stay separate rows, and the zeros fill the
    // columns that belong to invoiced items. Adding up the list's figures does not count anything
    // twice across the two branches.
    sql << "        union all"
        << "        select 'RECEBIDO' ramo, v.codigo_equipe_venda, v.codigo_representante, c.aliquota_comissao,"
        << "               tabela_preco.sequencial_tabela_preco, tabela_preco.numero_tabela,"
        << "               v.sequencial_pedido, c.sequencial_lancamento documento, c.data data, null produto,"
        << "               0 quantidade, 0 peso, 0 valor,"
        << QStringLiteral("               case when %1 then v.quantidade_recebido else 0 end quantidade_recebido,").arg(first)
        << QStringLiteral("               case when %1 then v.peso_recebido else 0 end peso_recebido,").arg(first)
        << QStringLiteral("               %1 valor_recebido,").arg(QLatin1String(kValorRecebido))
        << QStringLiteral("               %1 valor_comissao,").arg(QLatin1String(kValorComissao))
        << "               v.descricao_equipe_venda nome_equipe, v.nome_representante, null descricao_produto";
    // porAgente stays false, so the table is chosen per order and rate, as in the totals behind
    // Relatorio and Resumo.
    sql << recebidoSources(tableChoice) << recebidoKeys;
    sql << "       ) x";
    // Within a single report line team, agent, rate and table are constant, so sorting starts at
    // ramo, which puts FATURADO before RECEBIDO. The wider scopes sort by those keys first, to
    // keep the rows of one report line together.
    if (escopo == Escopo::Linha)
        sql << " order by x.ramo, x.sequencial_pedido, x.documento, x.produto";
    else
        sql << " order by to_number(x.codigo_equipe_venda), x.codigo_representante, x.numero_tabela, x.aliquota_comissao,"
            << "          x.sequencial_tabela_preco, x.ramo, x.sequencial_pedido, x.documento, x.produto";
    return sql;
}

// AgenteCheck's condition on an order (PED): its agent is a member of one of the user's
// teams, or the order is of one of them.
QStringList pedidoDeAgenteVisivel()
{
    // Starts with AND and refers to PED, so it can only follow an open WHERE in a statement that
    // has the order under that alias. As an EXISTS it tests without joining: a user or agent in
    // several teams does not repeat the order. Either half returning a row is enough.
    return {"   AND EXISTS (SELECT 1",
            "                 FROM NORDA_VEN.EQUIPE_VENDA_MEMBRO  EM,",
            "                      NORDA_VEN.EQUIPE_VENDA_USUARIO EU,",
            "                      NORDA_VEN.EQUIPE_VENDA EV",
            "                WHERE EM.ID_EQUIPE_VENDA = EU.ID_EQUIPE_VENDA",
            "                  AND EM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA",
            "                  AND EU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA",
            "                  AND EM.CODIGO_REPRESENTANTE = PED.CODIGO_REPRESENTANTE",
            "                  AND EU.USERNAME = USER",
            "               UNION ALL",
            "               SELECT 1",
            "                 FROM NORDA_VEN.EQUIPE_VENDA_USUARIO EU",
            "                WHERE EU.ID_EQUIPE_VENDA = PED.ID_EQUIPE_VENDA",
            "                  AND EU.USERNAME = USER)"};
}

} // namespace

namespace Ven111Queries {

QStringList Empresa()
{
    // A company needs both the permission and a row in parametros to appear. The outer ORDER BY
    // sorts on the composed label, whose zero-padded code comes first, so company 3 (" 03")
    // precedes company 12 (" 12").
    return {"select * from(",
            "select emp.codigo_empresa,",
            "       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social,",
            "       emp.uf,",
            "       emp.cidade ||' - ' ||emp.uf cidade,",
            "       emp.razao_social nome_empresa,",
            "       p.filtro_digitacao_pedido",
            "  from norda_fis.empresa emp, norda_ven.parametros p",
            " where norda.permissao_empresa(emp.codigo_empresa) = 1",
            "   and p.codigo_empresa = emp.codigo_empresa",
            ")order by razao_social"};
}

QStringList Relatorio() { return relatorioSobre(totais()); }

QStringList Resumo() { return resumoSobre(totais()); }

// Groups by the key resumoSobre uses, so the resumo_ figures on the lines equal the rows of
// Resumo.
QStringList RelatorioComResumo() { return relatorioComResumo(totais(), QStringLiteral("z.numero_tabela")); }

QStringList RelatorioPorAgente()
{
    // Both parts need the agent: the table choice through totais(true), and the group of the
    // summary figures. With the table number alone, an agent's lines would carry sums that mix in
    // other agents.
    return relatorioComResumo(totais(true), QStringLiteral("z.codigo_representante, z.numero_tabela"));
}

std::vector<std::pair<QString, QString>> CamposResumoNaLinha()
{
    // The pairs map the summary's column name to the one on the detail line, in upper case, for
    // example PESO_FATURADO to RESUMO_PESO_FATURADO; NUMERO_TABELA maps to itself.
    std::vector<std::pair<QString, QString>> campos;
    for (const char *campo : kCamposResumo) campos.emplace_back(QString::fromLatin1(campo).toUpper(), naLinha(QLatin1String(campo)).toUpper());
    return campos;
}

void AbreRelatorio(TQuery &relatorio, TQuery &resumo, TQuery *porAgente)
{
    // With porAgente given, resumo is not opened, so its figures have to be read from the lines.
    // This path sets no SQL: both queries must arrive with their statement and parameters in
    // place.
    if (porAgente) {
        // The summaries ride on the lines: two statements, each reading its own totals once.
        relatorio.Open();
        porAgente->Open();
        return;
    }
    // The scope receives the shared totals once, and for each query the function that wraps them.
    // relatorioSobre needs the lambda because its default argument is not part of its function
    // type, while resumoSobre fits as it is. Both queries are opened before End is called.
    TRunScope run(totais(), {{&relatorio, [](const QStringList &t) { return relatorioSobre(t); }}, {&resumo, resumoSobre}});
    relatorio.Open();
    resumo.Open();
    run.End();
}

QStringList ExplicaLinha() { return explica(Escopo::Linha); }
QStringList ExplicaTabela() { return explica(Escopo::Tabela); }
QStringList ExplicaTudo() { return explica(Escopo::Tudo); }

QStringList AgenteLookup(bool filterTeams)
{
    // DISTINCT is needed because an agent who is a member of several of the user's teams would
    // appear once per team. A user with VISUALIZA_PEDIDO_EQUIPE at 1 is offered all members of the
    // team, and with 0 only the agent that shares his own ID_ENTIDADE.
    QStringList sql{
        "SELECT DISTINCT R.CODIGO_REPRESENTANTE \"Código\",",
        "       R.NOME_FANTASIA \"Nome Fantasia\",",
        "       R.RAZAO_SOCIAL \"Razão Social\"",
        "  FROM NORDA_VEN.V_ENTIDADE           E,",
        "       NORDA_FIN.REPRESENTANTE        R,",
        "       NORDA_VEN.EQUIPE_VENDA_MEMBRO  EVM,",
        "       NORDA_VEN.EQUIPE_VENDA         EV,",
        "       (SELECT DISTINCT EVU.ID_EQUIPE_VENDA, EVU.USERNAME, EVU.VISUALIZA_PEDIDO_EQUIPE, F.ID_ENTIDADE",
        "          FROM NORDA_VEN.EQUIPE_VENDA_USUARIO EVU, NORDA_RH.FUNCIONARIO F",
        "         WHERE F.USERNAME = EVU.USERNAME",
        "           AND F.USERNAME = TRIM(USER)) EU",
        " WHERE E.ID_ENTIDADE = R.ID_ENTIDADE",
        "   AND R.CODIGO_REPRESENTANTE = EVM.CODIGO_REPRESENTANTE",
        "   AND EVM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA",
        "   AND EV.ID_EQUIPE_VENDA  = EU.ID_EQUIPE_VENDA",
        "   AND ((EU.VISUALIZA_PEDIDO_EQUIPE = 1) OR         (EU.VISUALIZA_PEDIDO_EQUIPE = 0 AND R.ID_ENTIDADE = EU.ID_ENTIDADE))"};
    // Limits the agents to the same list, chave 10 of clausula_in, that the report's team filter
    // reads, so that list has to be filled before the lookup runs.
    if (filterTeams)
        sql << "   AND EV.CODIGO_EQUIPE_VENDA in (select c.caracter from norda.clausula_in c where c.chave = 10) ";
    return sql;
}

QStringList EquipeLookup()
{
    // Padding the code to five digits makes text order follow numeric order: 9 becomes 00009 and
    // sorts before 00010.
    return {" select /*PRG #347*/ e.codigo_equipe_venda \"Código\", e.Descricao \"Descricao\"",
            "from norda_ven.equipe_venda e ,         norda_ven.equipe_venda_usuario eu   where e.id_equipe_venda = eu.id_equipe_venda     and eu.username = user  order by to_char(e.codigo_equipe_venda,'FM00000')"};
}

QStringList AgenteCheck()
{
    QStringList sql{"SELECT /*PRG# 344*/ DISTINCT PED.CODIGO_REPRESENTANTE \"Agente\",",
                    "       REP.razao_social \"Descrição\",",
                    "       PED.SEQUENCIAL_ROMANEIO \"Romaneio\",",
                    "       PED.SEQUENCIAL_PEDIDO \"Pedido\"",
                    "  FROM NORDA_VEN.PEDIDO PED, NORDA_FIN.REPRESENTANTE REP",
                    " WHERE PED.CODIGO_REPRESENTANTE = REP.CODIGO_REPRESENTANTE",
                    "   AND REP.CODIGO_REPRESENTANTE = :codigo_representante",
                    "   AND PED.CODIGO_EMPRESA = :codigo_empresa"};
    // The condition has to come before ORDER BY, since it extends the WHERE. The sort column is
    // also in the select list, as Oracle requires with DISTINCT. Without a visible order of the
    // agent in the company, the result is empty.
    sql << pedidoDeAgenteVisivel() << " ORDER BY PED.SEQUENCIAL_PEDIDO DESC";
    return sql;
}

QStringList AgentesCheck()
{
    // The same test as AgenteCheck for all agents at once: with no order columns selected,
    // DISTINCT reduces the orders to one row per agent. An agent is listed here exactly when
    // AgenteCheck would return rows for him in the same company.
    QStringList sql{"SELECT DISTINCT PED.CODIGO_REPRESENTANTE \"Agente\",",
                    "       REP.razao_social \"Descrição\"",
                    "  FROM NORDA_VEN.PEDIDO PED, NORDA_FIN.REPRESENTANTE REP",
                    " WHERE PED.CODIGO_REPRESENTANTE = REP.CODIGO_REPRESENTANTE",
                    "   AND PED.CODIGO_EMPRESA = :codigo_empresa"};
    sql << pedidoDeAgenteVisivel();
    return sql;
}

}
