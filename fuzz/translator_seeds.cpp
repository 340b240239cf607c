// Writes the seed inputs of fuzz_translator into a directory: the module's own statements,
// and shapes the translator must read or refuse.
#include "reports/ven111/Ven111Queries.h"

#include <QDir>
#include <QFile>
#include <QStringList>

int main(int argc, char **argv)
{
    // Exit status 2 means wrong usage and 1 a seed that could not be written.
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QString crlf = QStringLiteral("\r\n");
    // The position in this list becomes the file number, so a shape added in the middle renames
    // every seed after it. Both variants of AgenteLookup are included.
    QStringList seeds{
        Ven111Queries::Empresa().join(crlf), Ven111Queries::Relatorio().join(crlf), Ven111Queries::Resumo().join(crlf),
        Ven111Queries::AgenteLookup(false).join(crlf), Ven111Queries::AgenteLookup(true).join(crlf),
        Ven111Queries::EquipeLookup().join(crlf), Ven111Queries::AgenteCheck().join(crlf),
        "SET ROLE NORDA_USER IDENTIFIED BY \"s3cr'et\"",
        "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;",
        "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
        "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual",
        "INSERT INTO NORDA.CLAUSULA_IN ( CHAVE , \r\nCARACTER ) \r\nVALUES ( :CHAVE , :DADOS )",
        "select * from norda.norda_session where name like '*BDE*%' order by n_value",
        "select case when a = 1 then 'x' else 'y' end || 'z', not (x) || 'x' = 'zz' from t norda where norda.x = ''",
        "select -a * b || - c / d, 1 as user, count(*) over (order by a) from dual where a like (b) || '%'",
        "select f(:) || (a || (b || :c)) /* || */ -- :d\nfrom t",
    };
    // The result is not checked here; a directory that could not be made shows up as a failed open
    // in the loop.
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < seeds.size(); ++i) {
        // The number is padded to two digits: the eighth entry, i = 7, goes to seed-07.sql.
        QFile f(QStringLiteral("%1/seed-%2.sql").arg(QString::fromLocal8Bit(argv[1])).arg(i, 2, 10, QLatin1Char('0')));
        // The first failure ends the program and leaves the seeds already written in place.
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i].toUtf8()) < 0) return 1;
    }
    return 0;
}
