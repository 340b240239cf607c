// Deterministic demo data for the emulated ERP database.
#include "NordaErp.h"
#include "SqliteUtil.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <cmath>
#include <map>
#include <random>

namespace NordaErp {

namespace {

// Our own draws on mt19937 so that the data is the same with every standard library.
class Dice {
public:
    explicit Dice(quint32 seed) : m_gen(seed) {}
    // Both ends are included and lo must not exceed hi: between(8, 48) takes the draw modulo 41,
    // giving 0 to 40, and adds 8.
    int between(int lo, int hi) { return lo + int(m_gen() % quint32(hi - lo + 1)); }
    // A 32-bit draw divided by 2 to the power of 32 lies from 0 up to but not including 1, so lo
    // can come out and hi cannot.
    double real(double lo, double hi) { return lo + (hi - lo) * (double(m_gen()) / 4294967296.0); }
    // Takes one draw whatever the outcome, so changing p does not by itself shift the draws that
    // follow; code that draws only on one outcome does.
    bool chance(double p) { return real(0, 1) < p; }
    // v must hold at least one element, since an empty one would make between divide by zero.
    template <typename T> const T &pick(const std::vector<T> &v) { return v[size_t(between(0, int(v.size()) - 1))]; }
private:
    std::mt19937 m_gen;
};

// Used for money. Halves go away from zero, so positive and negative amounts round alike.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }
// Year, month, day with leading zeros, so comparing the stored texts also compares the dates.
QString iso(const QDate &d) { return d.toString(Qt::ISODate); }

// Draws the initials in white on a rounded coloured plate and returns the image as the bytes of a
// BMP file. Drawing text needs a running QGuiApplication for the fonts.
QByteArray logo(const QString &initials, const QColor &colour)
{
    QImage img(160, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 152, 72), 12, 12);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 152, 72), Qt::AlignCenter, initials);
    // The painter is ended before the image is saved, so that nothing is still drawing on it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// price is per box for unit "U" and per weight unit for "K"; unitWeight is the weight of one box.
// category is an index into categoryRate and must stay within 0 to 2.
struct Product { int id; QString unit; int category; double price; double unitWeight; };
// teams must not be empty, because each order of the agent picks one of them by index.
struct Agent { int code; QString name; QString fantasy; int entity; std::vector<int> teams; };

} // namespace

// Fills the tables, which must exist already, in one transaction and returns the row counts. The
// draws come from one sequence, so adding, dropping or moving a dice call changes the data
// generated after it, even with the same seed.
DemoStats GenerateDemo(QSqlDatabase &db, int scale, quint32 seed)
{
    // Values below 1 count as 1. Scale 1 gives 300 orders and 50 customers, scale 2 gives 600 and
    // 60.
    if (scale < 1) scale = 1;
    sqlite3 *h = Sqlite::handle(db);
    Dice dice(seed);
    DemoStats st;
    // The two settings trade protection against a crash for speed while loading. They come before
    // BEGIN because SQLite does not change them inside a transaction.
    Sqlite::exec(h, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY; BEGIN");
    try {
        // Companies, sales parameters, entities, users and their rights.
        Sqlite::Statement emp(h, "INSERT INTO norda_fis__empresa VALUES (?, ?, ?, ?, ?)");
        const struct { int code; const char *name; const char *uf; const char *city; const char *initials; QColor colour; } companies[] = {
            {1, "Frigorífico Velmora Ltda", "RS", "Passo Fundo", "FV", QColor(0x8B, 0x1E, 0x1E)},
            {2, "Velmora Distribuição de Alimentos S.A.", "SC", "Chapecó", "VD", QColor(0x1E, 0x4D, 0x8B)},
            {3, "Açougue e Empório São João", "PR", "Cascavel", "", QColor()},
        };
        for (const auto &c : companies) {
            emp.bind(1, c.code).bind(2, QString::fromUtf8(c.name)).bind(3, QString::fromUtf8(c.uf)).bind(4, QString::fromUtf8(c.city));
            // SQLite itself keeps bound values when a statement is reset, so an optional column
            // gets an explicit null rather than being left unbound.
            if (*c.initials) emp.bind(5, logo(QString::fromUtf8(c.initials), c.colour));
            else emp.bindNull(5);   // a company without a logo
            emp.step();
            Sqlite::Statement par(h, "INSERT INTO norda_ven__parametros VALUES (?, ?)");
            par.bind(1, c.code).bind(2, c.code == 1 ? 1 : 0).step();
            ++st.companies;
        }

        Sqlite::Statement ent(h, "INSERT INTO norda__entidade VALUES (?, ?)");
        Sqlite::Statement fun(h, "INSERT INTO norda_rh__funcionario VALUES (?, ?, ?)");
        Sqlite::Statement uemp(h, "INSERT INTO norda__usuario_empresa VALUES (?, ?)");
        // The entity number links a user to a person. BRUNO's 205 is also the entity of agent 5
        // below, which makes him user and agent at once.
        const struct { const char *user; int entity; const char *name; std::vector<int> companies; } users[] = {
            {"ANA", 101, "Ana Ribeiro (gerente comercial)", {1, 2}},
            {"BRUNO", 205, "Bruno Costa (vendedor)", {1}},
            {"CARLOS", 102, "Carlos Menezes (diretor)", {1, 2, 3}},
            {"DIGITADOR", 103, "Central de digitação", {1, 2, 3}},
        };
        for (const auto &u : users) {
            ent.bind(1, u.entity).bind(2, QString::fromUtf8(u.name)).step();
            fun.bind(1, QString::fromUtf8(u.user)).bind(2, u.entity).bind(3, QString::fromUtf8(u.name)).step();
            for (int c : u.companies) uemp.bind(1, QString::fromUtf8(u.user)).bind(2, c).step();
        }

        // Sales teams; codes are text and one of them has two digits, so ordering by number matters.
        Sqlite::Statement team(h, "INSERT INTO norda_ven__equipe_venda VALUES (?, ?, ?)");
        const struct { int id; const char *code; const char *name; } teams[] = {
            {1, "1", "Varejo Capital"}, {2, "2", "Atacado Interior"}, {3, "3", "Food Service"}, {4, "10", "Grandes Contas"}};
        for (const auto &t : teams) {
            team.bind(1, t.id).bind(2, QString::fromUtf8(t.code)).bind(3, QString::fromUtf8(t.name)).step();
            ++st.teams;
        }
        Sqlite::Statement tu(h, "INSERT INTO norda_ven__equipe_venda_usuario VALUES (?, ?, ?)");
        // BRUNO is in teams 2 and 3, the same teams agent 5 has, and has the flag at 0 in both;
        // ANA and CARLOS have it at 1 wherever they are listed.
        const struct { int team; const char *user; int seesAll; } teamUsers[] = {
            {1, "ANA", 1}, {2, "ANA", 1}, {2, "BRUNO", 0}, {3, "BRUNO", 0},
            {1, "CARLOS", 1}, {2, "CARLOS", 1}, {3, "CARLOS", 1}, {4, "CARLOS", 1}};
        for (const auto &t : teamUsers) tu.bind(1, t.team).bind(2, QString::fromUtf8(t.user)).bind(3, t.seesAll).step();

        // Agents; agent 5 is the user BRUNO's own entity.
        const std::vector<Agent> agents = {
            {1, "Marcos Antônio Silveira ME", "Marcos Representações", 201, {1, 4}},
            {2, "Luciana Prado Comércio Ltda", "LP Representações", 202, {1}},
            {3, "Roberto Fagundes Representações", "Fagundes", 203, {1, 2}},
            {4, "Cláudia Werner & Cia Ltda", "Werner Alimentos", 204, {2}},
            {5, "Bruno Costa Representações", "Bruno Costa", 205, {2, 3}},
            {6, "Sabor do Sul Agenciamentos Ltda", "Sabor do Sul", 206, {3}},
            {7, "J. Pereira Intermediações", "JP Carnes", 207, {3, 4}},
            {8, "Nordeste Food Brokers Ltda", "NFB", 208, {4}},
        };
        Sqlite::Statement rep(h, "INSERT INTO norda_fin__representante VALUES (?, ?, ?, ?)");
        Sqlite::Statement mem(h, "INSERT INTO norda_ven__equipe_venda_membro VALUES (?, ?)");
        for (const Agent &a : agents) {
            // Entity 205 was already written with the users; inserting it again would give it a
            // second row.
            if (a.entity != 205) ent.bind(1, a.entity).bind(2, a.name).step();
            rep.bind(1, a.code).bind(2, a.name).bind(3, a.fantasy).bind(4, a.entity).step();
            for (int t : a.teams) mem.bind(1, t).bind(2, a.code).step();
            ++st.agents;
        }

        Sqlite::Statement reg(h, "INSERT INTO norda_fin__regiao_venda VALUES (?, ?)");
        const char *regions[] = {"Serra", "Planalto", "Litoral", "Oeste"};
        // Ids run from 1 to 4, the range from which the orders draw their region.
        for (int i = 0; i < 4; ++i) reg.bind(1, i + 1).bind(2, QString::fromUtf8(regions[i])).step();

        Sqlite::Statement tab(h, "INSERT INTO norda_ven__tabela_preco VALUES (?, ?, ?)");
        // Orders use ids 1 to 3, chosen by team; id 4 appears on single items as their promotional
        // table.
        const struct { int id; int number; const char *name; } tables[] = {
            {1, 101, "Tabela Varejo"}, {2, 102, "Tabela Atacado"}, {3, 205, "Tabela Food Service"}, {4, 300, "Tabela Promocional"}};
        for (const auto &t : tables) tab.bind(1, t.id).bind(2, t.number).bind(3, QString::fromUtf8(t.name)).step();

        const int customers = 40 + 10 * scale;
        Sqlite::Statement cli(h, "INSERT INTO norda_fin__cliente VALUES (?, ?, ?, ?)");
        const char *kinds[] = {"Supermercado", "Mercado", "Restaurante", "Churrascaria", "Açougue", "Hotel", "Padaria"};
        const char *places[] = {"Bela Vista", "Central", "do Vale", "Santa Rita", "Primavera", "Boa Esperança", "Nova Aurora"};
        for (int i = 1; i <= customers; ++i) {
            // The kind changes with each customer and the place after seven, so the 49 pairs
            // repeat, and the number at the end keeps names distinct: 1 is "Mercado Bela Vista 1",
            // 8 is "Mercado Central 8" and 50 is "Mercado Bela Vista 50".
            const QString name = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(kinds[i % 7]), QString::fromUtf8(places[(i / 7) % 7])).arg(i);
            cli.bind(1, i).bind(2, name).bind(3, QString::fromUtf8(regions[i % 4])).bind(4, QStringLiteral("RS")).step();
        }
        st.customers = customers;

        // Products: boxes sold by unit ("U") and cuts sold by weight ("K"); the category sets the
        // commission rate, so most orders carry several rates.
        const char *cuts[] = {"Picanha", "Alcatra", "Maminha", "Fraldinha", "Costela", "Contrafilé", "Coxão mole",
                              "Patinho", "Acém", "Cupim", "Lombo suíno", "Pernil", "Linguiça toscana", "Frango inteiro", "Coxa e sobrecoxa"};
        std::vector<Product> products;
        Sqlite::Statement prod(h, "INSERT INTO norda_ven__produto VALUES (?, ?, ?)");
        // Odd ids are boxes and even ids are cuts by weight, while the category goes by id modulo
        // 3. As 2 and 3 share no factor, each of the six combinations gets ten products.
        for (int i = 1; i <= 60; ++i) {
            Product p;
            p.id = i;
            p.unit = i % 2 ? QStringLiteral("U") : QStringLiteral("K");
            p.category = i % 3;
            p.price = p.unit == QLatin1String("U") ? round2(dice.real(35, 180)) : round2(dice.real(12, 65));
            // Drawn for cuts by weight too, although their order lines draw a weight of their own,
            // so each product takes two draws.
            p.unitWeight = round3(dice.real(5, 25));
            // Fifteen names serve sixty products. As 15 is odd, a name alternates between the
            // units: 1 is a box of "Picanha" and 16 is "Picanha kg". Product 46 is "Picanha kg"
            // again, so the id tells products apart and the name does not.
            const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(cuts[(i - 1) % 15]),
                                                             p.unit == QLatin1String("U") ? QStringLiteral("cx %1 kg").arg(int(p.unitWeight))
                                                                                          : QStringLiteral("kg"));
            prod.bind(1, p.id).bind(2, name).bind(3, p.unit).step();
            products.push_back(p);
        }
        // The list must not grow from here on: order lines hold pointers into it, which a
        // reallocation would leave dangling.
        st.products = int(products.size());
        // Commission in percent, indexed by product category.
        const double categoryRate[] = {1.5, 2.0, 3.0};

        Sqlite::Statement ped(h, "INSERT INTO norda_ven__pedido VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Sqlite::Statement ite(h, "INSERT INTO norda_ven__item_pedido VALUES (?, ?, ?, ?, ?)");
        Sqlite::Statement nota(h, "INSERT INTO norda_mat__nota_saida VALUES (?, ?, ?, ?, ?, ?)");
        Sqlite::Statement isp(h, "INSERT INTO norda_ven__item_saida_produto VALUES (?, ?, ?, ?, ?, ?)");
        Sqlite::Statement fat(h, "INSERT INTO norda_ven__pedido_faturado VALUES (?, ?, ?, ?)");
        Sqlite::Statement tit(h, "INSERT INTO norda_fin__titulo_receber VALUES (?, ?, ?, ?, ?, ?, ?)");
        Sqlite::Statement cca(h, "INSERT INTO norda_fin__conta_corrente_agente VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Sqlite::Statement pend(h, "INSERT INTO norda_fis__contabilizacao_pendente VALUES (?, ?, ?, ?, ?, ?)");

        // Fixed dates rather than today's keep the data repeatable. Instalments whose payment
        // would fall after settledUntil stay open.
        const QDate firstDay(2026, 6, 1), lastDay(2026, 11, 30), settledUntil(2026, 12, 14);
        // 182 days, and as between includes both ends, orders can fall on the first and on the
        // last day.
        const int span = int(firstDay.daysTo(lastDay));
        const std::vector<QString> typists = {QStringLiteral("ANA"), QStringLiteral("BRUNO"), QStringLiteral("CARLOS"), QStringLiteral("DIGITADOR")};
        // Counters run across the orders and are raised before use, so the first id of each kind
        // is 1.
        qint64 notaId = 0, tituloId = 0, ledgerId = 0;
        const int orders = 300 * scale;
        for (int o = 1; o <= orders; ++o) {
            // Goes by the last digit of the order number: 0 to 5 is company 1, 6 to 8 is company 2
            // and 9 is company 3, a split of 60, 30 and 10 percent.
            const int company = o % 10 < 6 ? 1 : o % 10 < 9 ? 2 : 3;
            const Agent &agent = agents[size_t(dice.between(0, int(agents.size()) - 1))];
            const bool noTeam = dice.chance(0.03);
            // Drawn even for an order stored without a team, because the price table below still
            // depends on it.
            const int teamId = agent.teams[size_t(dice.between(0, int(agent.teams.size()) - 1))];
            // The chance is drawn for agent 5 alone, as && stops earlier for the others. When it
            // fails, BRUNO can still come out of the list, so he types about 77 percent of that
            // agent's orders: 0.7 plus a quarter of 0.3.
            const QString typist = agent.code == 5 && dice.chance(0.7) ? QStringLiteral("BRUNO") : dice.pick(typists);
            // Teams 1 and 4 share table 1.
            const int table = teamId == 3 ? 3 : teamId == 2 ? 2 : 1;
            const QDate placed = firstDay.addDays(dice.between(0, span));
            const bool invoiced = !dice.chance(0.03);
            // Drawn for orders without an invoice as well; they store null instead. Orders of the
            // last days can be invoiced in early December.
            const QDate invoicedOn = placed.addDays(dice.between(0, 5));
            // The customer is drawn before the region: since C++17 chained calls evaluate their
            // arguments from left to right, so the sequence of draws does not depend on the
            // compiler.
            ped.bind(1, o).bind(2, company).bind(3, dice.between(1, customers)).bind(4, agent.code)
                .bind(5, dice.between(1, 4)).bind(6, table);
            if (noTeam) ped.bindNull(7); else ped.bind(7, teamId);
            ped.bind(8, typist).bind(9, iso(placed));
            if (invoiced) ped.bind(10, iso(invoicedOn)); else ped.bindNull(10);
            // Integer division gives neighbouring orders the same number: 1 to 7 get 5000, 8 to 15
            // get 5001.
            ped.bind(11, 5000 + o / 8);
            ped.step();
            ++st.orders;

            // Items: distinct products.
            struct Line { const Product *p; double qty; double weight; double rate; double value; bool priced; };
            std::vector<Line> lines;
            const int itemCount = dice.between(8, 48);
            std::vector<int> chosen(products.size());
            for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = int(i);
            // A partial shuffle: step i swaps a random entry from position i onwards into position
            // i, so no product comes twice in an order. It needs itemCount, at most 48, to stay
            // within the 60 products.
            for (int i = 0; i < itemCount; ++i) {
                const int j = dice.between(i, int(chosen.size()) - 1);
                std::swap(chosen[size_t(i)], chosen[size_t(j)]);
                const Product &p = products[size_t(chosen[size_t(i)])];
                // One line in 200 on average has no price. It counts with value 0 in the totals
                // and gets a null price on the invoice.
                Line l{&p, 0, 0, categoryRate[p.category], 0, !dice.chance(0.005)};
                // Boxes derive the weight from the quantity, 3 boxes of 12.345 giving 37.035; for
                // cuts by weight, pieces and weight are drawn separately.
                if (p.unit == QLatin1String("U")) { l.qty = dice.between(1, 40); l.weight = round3(l.qty * p.unitWeight); }
                else { l.qty = dice.between(1, 12); l.weight = round3(dice.real(5, 300)); }
                // Boxes are charged by quantity and cuts by weight: 4 boxes at 50.00 make 200.00,
                // and 10.5 at 20.00 per weight unit makes 210.00.
                l.value = l.priced ? (p.unit == QLatin1String("U") ? l.qty : l.weight) * p.price : 0;
                const bool promo = dice.chance(0.15);
                ite.bind(1, o).bind(2, p.id).bind(3, l.qty).bind(4, l.rate);
                if (promo) ite.bind(5, 4); else ite.bindNull(5);
                ite.step();
                lines.push_back(l);
            }
            // An order without an invoice keeps its items but gets no invoice, totals, receivables
            // or commission.
            if (!invoiced) continue;

            // Writes an invoice header and a copy of the order's lines under the next id, and
            // returns that id. It can run twice for one order, so invoiceItems may count a line
            // twice.
            auto writeInvoice = [&](const QString &situation, const QDate &issued) {
                const qint64 id = ++notaId;
                nota.bind(1, id).bind(2, o).bind(3, company).bind(4, 1 + o % customers).bind(5, situation).bind(6, iso(issued)).step();
                for (const Line &l : lines) {
                    isp.bind(1, id).bind(2, l.p->id).bind(3, l.qty).bind(4, l.weight).bind(5, l.p->unit);
                    if (l.priced) isp.bind(6, l.p->price); else isp.bindNull(6);
                    isp.step();
                    ++st.invoiceItems;
                }
                return id;
            };
            // About one order in 25 first gets an extra invoice in situation C or R with the same
            // lines. The receivables refer to the N invoice written after it.
            if (dice.chance(0.04)) writeInvoice(dice.chance(0.5) ? QStringLiteral("C") : QStringLiteral("R"), invoicedOn);
            const qint64 validNota = writeInvoice(QStringLiteral("N"), invoicedOn);

            double qty = 0, weight = 0, total = 0;
            // The keys are copied straight from categoryRate, so equal rates compare equal
            // although they are doubles. The map also sorts them, which fixes the order of the
            // ledger rows and puts the lowest rate first.
            std::map<double, double> valueByRate;
            // Summed from the order lines and not from the invoices, so an extra invoice does not
            // double the totals.
            for (const Line &l : lines) { qty += l.qty; weight += l.weight; total += l.value; valueByRate[l.rate] += l.value; }
            fat.bind(1, o).bind(2, qty).bind(3, round3(weight)).bind(4, round2(total)).step();

            // Receivables in 1 to 3 instalments; each one settled releases commission per rate.
            const int parts = dice.between(1, 3);
            for (int k = 1; k <= parts; ++k) {
                const qint64 tid = ++tituloId;
                const double part = round2(total / parts);
                // Instalments fall due 28, 56 and 84 days after invoicing; payment comes up to
                // five days before or after.
                const QDate due = invoicedOn.addDays(28 * k);
                const QDate paid = due.addDays(dice.between(-5, 5));
                // The 5 percent of unpaid instalments are drawn just for those payable by
                // settledUntil; later ones are open without a draw.
                const bool settled = paid <= settledUntil && !dice.chance(0.05);
                tit.bind(1, tid).bind(2, o).bind(3, validNota).bind(4, k).bind(5, part).bind(6, iso(due));
                if (settled) tit.bind(7, iso(paid)); else tit.bindNull(7);
                tit.step();
                // Open instalments release no commission. The test on total also protects the
                // division below when none of the lines has a price.
                if (!settled || total <= 0) continue;
                for (const auto &[rate, value] : valueByRate) {
                    // The instalment is split by the share each rate has in the order: with 300.00
                    // of a total of 900.00, and 450.00 of that total at 2 percent, the base is
                    // 150.00 and the commission 3.00.
                    const double base = round2(part * value / total);
                    cca.bind(1, ++ledgerId).bind(2, o).bind(3, agent.code).bind(4, rate).bind(5, iso(paid))
                        .bind(6, base).bind(7, round2(base * rate / 100.0)).bind(8, 1).bind(9, tid).step();
                    ++st.ledgerEntries;
                }
                if (dice.chance(0.05)) {   // goods returned: commission reversed
                    // Takes the lowest rate of the order and a tenth of its value per instalment:
                    // 450.00 over 3 instalments gives a base of 15.00. The amounts are stored
                    // positive, so the 2 in the eighth column is what tells a reversal from a
                    // commission.
                    const double rate = valueByRate.begin()->first;
                    const double base = round2(valueByRate.begin()->second / parts * 0.1);
                    cca.bind(1, ++ledgerId).bind(2, o).bind(3, agent.code).bind(4, rate).bind(5, iso(paid.addDays(3)))
                        .bind(6, base).bind(7, round2(base * rate / 100.0)).bind(8, 2).bind(9, tid).step();
                    ++st.ledgerEntries;
                }
                if (dice.chance(0.04)) {   // campaign bonus at a rate no item carries
                    // The base is the whole instalment, not split by rate: 300.00 gives 1.50. The
                    // factor 0.005 is the stored rate of 0.5 percent and has to change together
                    // with it.
                    cca.bind(1, ++ledgerId).bind(2, o).bind(3, agent.code).bind(4, 0.5).bind(5, iso(paid))
                        .bind(6, part).bind(7, round2(part * 0.005)).bind(8, 3).bind(9, tid).step();
                    ++st.ledgerEntries;
                }
            }
        }

        // A few postings the online accounting refused, for the inconsistency list.
        const struct { int company; const char *date; const char *key; const char *kind; const char *doc; const char *why; } pending[] = {
            {1, "2026-11-28", "NS-10452", "Nota fiscal de saída", "NF 10452/1", "Conta contábil de receita não parametrizada para o CFOP 5.101 na empresa 1."},
            {1, "2026-11-28", "TR-88120", "Título a receber", "DP 88120-2", "Histórico padrão 215 inexistente."},
            {2, "2026-11-30", "CCA-4410", "Comissão de agente", "LC 4410", "Centro de custo obrigatório para a conta 3.1.02.004 não informado."},
        };
        for (const auto &p : pending)
            pend.bind(1, p.company).bind(2, QString::fromUtf8(p.date)).bind(3, QString::fromUtf8(p.key)).bind(4, QString::fromUtf8(p.kind))
                .bind(5, QString::fromUtf8(p.doc)).bind(6, QString::fromUtf8(p.why)).step();

        // ANALYZE creates and fills sqlite_stat1, which the next statement changes, so it has to
        // run first.
        Sqlite::exec(h, "COMMIT; ANALYZE;");
        // Master-data tables are tiny here but large at a customer's; with their real sizes the
        // planner would start from them and rescan the orders once per combination, so it is told
        // to reach them by key, as the host database's optimizer does.
        Sqlite::exec(h, "UPDATE sqlite_stat1 SET stat = '100000' WHERE idx IS NULL AND tbl IN ("
                        "'norda_fin__representante', 'norda_fis__empresa', 'norda_ven__tabela_preco', 'norda_fin__cliente',"
                        "'norda_fin__regiao_venda', 'norda_ven__produto', 'norda_fin__especie_comissao');"
                        "ANALYZE sqlite_schema; PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;");
    } catch (...) {
        // The result is ignored on purpose of the rethrow: a rollback that fails, for instance
        // because the commit is already done, must not hide the first error.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return st;
}

// Opens the database under the given connection name and builds it when the file does not exist
// yet. For an existing file, rolePassword and scale have no effect, and its data stays as it is.
QSqlDatabase OpenDemoDatabase(const QString &path, const QString &connectionName, const QString &user,
                              const QString &rolePassword, int scale)
{
    // Has to be asked before open, because SQLite creates a missing file and the test would then
    // find it.
    const bool fresh = !QFileInfo::exists(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setUserName(user);
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    if (fresh) {
        // The schema comes first, since the generator inserts into its tables. The seed is left at
        // its default, so the same scale gives the same data.
        CreateSchema(db, rolePassword);
        GenerateDemo(db, scale);
    }
    // Runs on each opening, for a new file after its data has been written.
    PrepareConnection(db, user);
    return db;
}

}
