// Oracle-to-SQLite translation: each statement shape the module sends, and the text that
// must pass untouched.
#include "platform/core/Exceptions.h"
#include "platform/db/OracleTranslator.h"

#include <QtTest>

// Translation is tested as text in, text out, with no database behind it. Each data function fills
// the rows for the test of the same name, so a new statement shape needs only a new row; the last
// two tests build their input themselves.
class TranslatorTest : public QObject {
    Q_OBJECT
private slots:
    void singleStatements_data();
    void singleStatements();
    void blocks_data();
    void blocks();
    void untranslatable_data();
    void untranslatable();
    void paramNamesOncePerName();
    void longChainsAndDeepNesting();
};

void TranslatorTest::singleStatements_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("sqlite");
    // One name for each ? in the translated text, in the same order and in the letter case of the
    // statement. A name used twice is listed twice.
    QTest::addColumn<QStringList>("binds");

    // A schema and its object become one lower-case name joined by two underscores. The quoted
    // pattern and the other words keep their case.
    QTest::newRow("session rows") << "select * from norda.norda_session where name like '*BDE*%' order by n_value"
                                  << "select * from norda__norda_session where name like '*BDE*%' order by n_value" << QStringList();
    QTest::newRow("delete without FROM") << "delete norda.norda_session where name like '*BDE*%'"
                                         << "delete FROM norda__norda_session where name like '*BDE*%'" << QStringList();
    QTest::newRow("delete scratch list") << "DELETE NORDA.CLAUSULA_IN WHERE CHAVE = :Chave"
                                         << "DELETE FROM norda__clausula_in WHERE CHAVE = ?" << QStringList{"Chave"};
    QTest::newRow("non-ASCII name keeps its letters") << QString::fromUtf8("SELECT * FROM NORDA.\u0130TENS")
                                                      << QString::fromUtf8("SELECT * FROM norda__\u0130tens") << QStringList();
    QTest::newRow("delete with FROM stays") << "DELETE FROM norda.clausula_in" << "DELETE FROM norda__clausula_in" << QStringList();
    // Oracle lets a function without arguments be called without parentheses; SQLite does not, so
    // an empty pair is added. A name already followed by its arguments, as in the :1 row below,
    // gets none.
    QTest::newRow("three-part name becomes a call") << "select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual"
                                                   << "select norda__pkg_norda__get_empresa() EMPRESA from dual" << QStringList();
    QTest::newRow("two-line logo query") << "SELECT LOGOTIPO FROM NORDA_FIS.EMPRESA\r\n WHERE CODIGO_EMPRESA = NORDA.PKG_NORDA.GET_EMPRESA"
                                         << "SELECT LOGOTIPO FROM norda_fis__empresa\r\n WHERE CODIGO_EMPRESA = norda__pkg_norda__get_empresa()"
                                         << QStringList();
    QTest::newRow("company name") << "select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"
                                  << "select RAZAO_SOCIAL NOME from norda_fis__empresa WHERE Codigo_Empresa=?" << QStringList{"empresa"};
    QTest::newRow("sysdate with quoted alias") << "SELECT SYSDATE \"Data\" FROM DUAL" << "SELECT ora_sysdate() \"Data\" FROM DUAL" << QStringList();
    QTest::newRow("insert in three lines") << "INSERT INTO NORDA.CLAUSULA_IN ( CHAVE , \r\nCARACTER ) \r\nVALUES ( :CHAVE , :DADOS )"
                                           << "INSERT INTO norda__clausula_in ( CHAVE , \r\nCARACTER ) \r\nVALUES ( ? , ? )"
                                           << QStringList{"CHAVE", "DADOS"};
    QTest::newRow("error message with :1") << "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual"
                                           << "select norda__pkg_erro__mensagem_erro(?) mensagem from dual" << QStringList{"1"};
    QTest::newRow("inconsistency list") << "select i.*, substr(i.descricao_erro, 1, 250) descricao from norda_fis.inconsistencia_contabilizacao i"
                                        << "select i.*, substr(i.descricao_erro, 1, 250) descricao from norda_fis__inconsistencia_contabilizacao i"
                                        << QStringList();
    // Only the whole word USER is the function; USERNAME and a name after a dot are left alone.
    // The input is a bare condition, so a fragment is translated like a full statement.
    QTest::newRow("bare USER, column USERNAME untouched") << "where f.username   = user and EVU.USERNAME = TRIM(USER)"
                                                          << "where f.username   = ora_user() and EVU.USERNAME = TRIM(ora_user())" << QStringList();
    QTest::newRow("one name, several places") << "decode(:codigo_representante,0, c.codigo_representante, :codigo_representante)"
                                              << "decode(?,0, c.codigo_representante, ?)"
                                              << QStringList{"codigo_representante", "codigo_representante"};
    // A chain becomes one flat call with an argument for each operand. It ends at the alias or
    // comma, so the two columns here give two separate calls.
    QTest::newRow("company list concatenation")
        << "'('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social, emp.cidade ||' - ' ||emp.uf cidade"
        << "ora_concat('(',to_char(emp.codigo_empresa,'09'),') ',emp.razao_social) razao_social, ora_concat(emp.cidade,' - ',emp.uf) cidade"
        << QStringList();
    QTest::newRow("agent concatenation") << "z.codigo_representante||' '||z.nome_representante agente"
                                         << "ora_concat(z.codigo_representante,' ',z.nome_representante) agente" << QStringList();
    // Parentheses start a chain of their own, so the inner one is not merged into the outer call
    // and the written grouping stays.
    QTest::newRow("nested concatenation in parentheses") << "upper(a || (b || c))" << "upper(ora_concat(a,(ora_concat(b,c))))" << QStringList();
    QTest::newRow("permission function") << "norda.permissao_empresa(emp.codigo_empresa) = 1"
                                         << "norda__permissao_empresa(emp.codigo_empresa) = 1" << QStringList();
    QTest::newRow("schema names in any case") << "FROM NORDA_VEN.V_ENTIDADE E, Norda_Rh.Funcionario F"
                                              << "FROM norda_ven__v_entidade E, norda_rh__funcionario F" << QStringList();
    // Oracle reads NORDA.X as the column of the table aliased NORDA, and NORDA.T in FROM as the table.
    QTest::newRow("alias that looks like a schema") << "select norda.x from t norda" << "select norda.x from t norda" << QStringList();
    QTest::newRow("schema table aliased like the schema") << "select norda.chave from norda.clausula_in norda where norda.chave = 1"
                                                            << "select norda.chave from norda__clausula_in norda where norda.chave = 1" << QStringList();
    // Here norda names a column and not a table, so norda.y is still read as schema and object.
    // Compare the two rows above, where an alias in FROM takes the name over.
    QTest::newRow("column alias like a schema is no table alias") << "select x norda, norda.y from t"
                                                                    << "select x norda, norda__y from t" << QStringList();
    QTest::newRow("AS user is a column alias") << "select 1 AS user, user from dual" << "select 1 AS user, ora_user() from dual" << QStringList();
    // The words inside CASE must not end the operand: the call has to open before CASE and not
    // before END or 'y'.
    QTest::newRow("CASE ... END is one operand") << "select CASE WHEN a = 1 THEN 'x' ELSE 'y' END || 'z' from dual"
                                                 << "select ora_concat(CASE WHEN a = 1 THEN 'x' ELSE 'y' END,'z') from dual" << QStringList();
    // The operand starts after NOT, since NOT applies to the whole comparison. Taking it in would
    // negate (x) alone.
    QTest::newRow("NOT ranks below the comparison") << "where not (x) || 'x' = 'zz'" << "where not ora_concat((x),'x') = 'zz'" << QStringList();
    // LIKE and AND before a parenthesis are not function names, so (b) and (c) are the first
    // operands. In a row such as upper(a || b) the name does belong to its parenthesis.
    QTest::newRow("keyword before a parenthesis") << "where a like (b) || '%' and (c) || d = e"
                                                  << "where a like ora_concat((b),'%') and ora_concat((c),d) = e" << QStringList();
    // Operators of one rank group from the left: a + b is the first operand, c the second, and d
    // is subtracted from the joined result. The call must therefore close before the minus.
    QTest::newRow("|| ranks with + and -, left to right") << "select a + b || c - d from t" << "select ora_concat(a + b,c) - d from t" << QStringList();
    QTest::newRow("* and unary minus bind tighter") << "select -a * b || - c from t" << "select ora_concat(-a * b,- c) from t" << QStringList();
    QTest::newRow("binds kept in order") << "select :a||:b||x.y from t x" << "select ora_concat(?,?,x.y) from t x" << QStringList{"a", "b"};
    // A colon with no name after it is not a bind, so it stays in the text and the list of binds
    // is empty.
    QTest::newRow("a lone colon stays apart") << "select f(:) || (a || b) from t" << "select ora_concat(f(:),(ora_concat(a,b))) from t" << QStringList();
    // SQLite cuts the quotient of two integers, 7 / 2 giving 3, where Oracle gives 3.5, so each
    // divisor is wrapped. The wrapper takes the sign in -b but stops before * c, which multiplies
    // the quotient.
    QTest::newRow("real division") << "select (sum(z.c) / sum(z.r))*100, a / -b * c from t"
                                   << "select (sum(z.c) / ora_divisor(sum(z.r)))*100, a / ora_divisor(-b) * c from t" << QStringList();
    // Four quotes are a literal that holds one quote, so the pair inside them must not be taken
    // for empty text.
    QTest::newRow("empty text is NULL") << "select nvl(a, '') from t where b <> '' and c = ''''"
                                        << "select nvl(a, NULL) from t where b <> NULL and c = ''''" << QStringList();
    // The names after the colons in the literal and the comments are not binds; counting one would
    // shift the values of the real ones.
    QTest::newRow("literals, comments, quoted names untouched")
        << "select 'norda.pedido || user :x' \"norda.pedido\", /* SYSDATE :y */ 1 -- DELETE x :z\nfrom dual"
        << "select 'norda.pedido || user :x' \"norda.pedido\", /* SYSDATE :y */ 1 -- DELETE x :z\nfrom dual" << QStringList();
    // The doubled quote does not end the literal, so || x is still text, and :p after it is found
    // as a bind.
    QTest::newRow("doubled quotes in a literal") << "select 'O''Brien || x' from dual where a = :p"
                                                 << "select 'O''Brien || x' from dual where a = ?" << QStringList{"p"};
    QTest::newRow("program marker comment") << " select /*PRG #347*/ e.codigo_equipe_venda \"Código\" from norda_ven.equipe_venda e"
                                            << "select /*PRG #347*/ e.codigo_equipe_venda \"Código\" from norda_ven__equipe_venda e"
                                            << QStringList();
    // Found by fuzzing: what the translation writes never runs into a neighbouring token.
    QTest::newRow("empty text right after a name") << "se(x) || 'x' ='zzz' orom zzz''" << "ora_concat(se(x),'x') ='zzz' orom zzz NULL" << QStringList();
    // Without the added space NULL and # would stand together and could be read as one word.
    // Blanks at the end of the statement are dropped.
    QTest::newRow("empty text before a '#'") << "#, ''#, " << "#, NULL #," << QStringList();
    QTest::newRow("DELETE glued to its table") << "DELETE\"x\"" << "DELETE FROM \"x\"" << QStringList();
    // The call replaces a literal that needed no space after select, so one has to be written in
    // between. None is needed before from, because the closing parenthesis already separates.
    QTest::newRow("chain right after a keyword") << "select'a'||'b'from dual" << "select ora_concat('a','b')from dual" << QStringList();
    // The role name and the password become string literals, so a single quote inside the
    // double-quoted password has to be doubled.
    QTest::newRow("role") << "SET ROLE NORDA_USER IDENTIFIED BY \"s3cr'et\"" << "SELECT norda__set_role('NORDA_USER', 's3cr''et')" << QStringList();
}

void TranslatorTest::singleStatements()
{
    QFETCH(QString, oracle);
    QFETCH(QString, sqlite);
    QFETCH(QStringList, binds);
    const auto out = OracleTranslator::Translate(oracle);
    // A failed comparison leaves the function, so this check must come before out[0] is read.
    QCOMPARE(int(out.size()), 1);
    // The text is compared exactly, with its spaces, line breaks and letter case.
    QCOMPARE(out[0].sql, sqlite);
    QCOMPARE(out[0].binds, binds);
}

// BEGIN and END disappear and each statement inside is returned on its own, in the written order.
// SQLite has no procedures, so a call becomes a SELECT of a function.
void TranslatorTest::blocks_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("procedure without arguments") << "BEGIN NORDA.SET_NLS_PARAMETERS; END;" << QStringList{"SELECT norda__set_nls_parameters()"};
    QTest::newRow("package procedure with a bind") << "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;"
                                                   << QStringList{"SELECT norda__pkg_norda__set_empresa(?)"};
    QTest::newRow("record inconsistencies") << "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"
                                            << QStringList{"SELECT norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()"};
    // The order matters here: the procedure runs before the delete. The delete also gets its
    // missing FROM, as it does outside a block.
    QTest::newRow("reset and delete") << "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"
                                      << QStringList{"SELECT norda_fis__pkg_inconsistencia_contabil__zera_inconsistencia()",
                                                     "DELETE FROM norda_fis__inconsistencia_contabilizacao"};
}

void TranslatorTest::blocks()
{
    QFETCH(QString, oracle);
    QFETCH(QStringList, statements);
    QStringList got;
    for (const auto &s : OracleTranslator::Translate(oracle)) got << s.sql;
    QCOMPARE(got, statements);
}

void TranslatorTest::untranslatable_data()
{
    QTest::addColumn<QString>("oracle");
    // A part of the error message that shows which construct was refused, so a row does not pass
    // on an unrelated error.
    QTest::addColumn<QString>("named");
    QTest::newRow("declare block") << "DECLARE x NUMBER; BEGIN NULL; END;" << "DECLARE";
    // The colon here belongs to the assignment and must not be reported or replaced as a bind.
    QTest::newRow("assignment in a block") << "BEGIN x := 1; END;" << ":=";
    QTest::newRow("analytic function") << "select count(*) over (order by a) || 'x' from t" << "analytic";
    QTest::newRow("date literal") << "select DATE '2026-01-01' || 'x' from dual" << "'DATE' literal";
    QTest::newRow("PRIOR") << "select prior a || b from t connect by prior a = b" << "'prior'";
    QTest::newRow("nothing before ||") << "select || 'a' from dual" << "'||' after 'select'";
    QTest::newRow("keyword after ||") << "select 'a' || from dual" << "'from' where an operand of '||' is expected";
    // The doubled quotes are the message's own around the literal 'c'. Two operands side by side
    // leave the end of the chain unclear, so the statement is refused.
    QTest::newRow("juxtaposed operand") << "select 'a' || b 'c' from dual" << "''c'' after an operand";
    QTest::newRow("END without CASE") << "select a end from t" << "'END' without 'CASE'";
    QTest::newRow("CASE without END") << "select case when a then b from t" << "'CASE' without 'END'";
    QTest::newRow("unbalanced") << "select (a from t" << "unbalanced parentheses";
    // A divisor has to be wrapped in a call, so an absent one is an error just like an absent
    // operand of ||.
    QTest::newRow("missing divisor") << "select a / from t" << "'from' where an operand of '/' is expected";
    // Several statements are accepted only inside BEGIN and END, as the blocks test shows.
    QTest::newRow("two statements") << "select 1 from dual; select 2 from dual" << "several statements";
    QTest::newRow("unterminated literal") << "select 'abc from dual" << "unterminated string";
    QTest::newRow("four-part name") << "select norda.a.b.c from dual" << "more than three parts";
}

void TranslatorTest::untranslatable()
{
    QFETCH(QString, oracle);
    QFETCH(QString, named);
    try {
        // The result is not used: the call has to throw EDatabaseError, and returning normally
        // reaches the QFAIL below.
        OracleTranslator::Translate(oracle);
        QFAIL("translated what it cannot translate");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
    }
}

void TranslatorTest::paramNamesOncePerName()
{
    // Names are compared without regard to case and the first spelling is kept, so :A adds nothing
    // after :a. The ':c' is a literal and is skipped. This differs from binds, which repeats a
    // name for each place.
    QCOMPARE(OracleTranslator::ParamNames(":a = :B and :A = ':c' and :b2 = :1"), (QStringList{"a", "B", "b2", "1"}));
}

void TranslatorTest::longChainsAndDeepNesting()
{
    // 250 operands: calls of at most 100 arguments each (SQLite stops at 127).
    QStringList operands;
    for (int i = 0; i < 250; ++i) operands << QStringLiteral(":p%1").arg(i);
    auto out = OracleTranslator::Translate("select " + operands.join("||") + " from dual");
    // For example, groups of 100, 100 and 50 operands make three calls, and a fourth joins their
    // results.
    QCOMPARE(out[0].sql.count("ora_concat("), 4);
    QCOMPARE(out[0].binds.size(), 250);
    // Splitting the chain must not lose or reorder binds, so all 250 are there and the last
    // operand is still last.
    QCOMPARE(out[0].binds.last(), QString("p249"));

    // 3,000 levels each way, as one pass translates them.
    const int depth = 3000;
    // Every level opens a parenthesis after its 'a', so the calls nest to the right. In the
    // expected text each level closes twice, once for its own parenthesis and once for the call.
    const QString right = "select " + QString("'a' || (").repeated(depth) + "'b'" + QString(")").repeated(depth) + " from dual";
    out = OracleTranslator::Translate(right);
    QCOMPARE(out[0].sql, "select " + QString("ora_concat('a',(").repeated(depth) + "'b'" + QString("))").repeated(depth) + " from dual");
    // Here the parentheses all open before the first operand, and each || comes after a finished
    // group. The start of every call therefore goes in front of text that was already read, once
    // for each level.
    const QString left = "select " + QString("(").repeated(depth) + "'b'" + QString(" || 'a')").repeated(depth) + " from dual";
    out = OracleTranslator::Translate(left);
    QCOMPARE(out[0].sql.count("ora_concat("), depth);
}

// The translator needs no event loop or database driver, so the tests run without an application
// object.
QTEST_APPLESS_MAIN(TranslatorTest)
#include "tst_db_translator.moc"
