// Hostile and malformed answers: each one ends in a clear exception, never a crash or a hang.
#include "SoapTestUtil.h"
#include "SoapTestBinding.h"
#include "WS_CEP.h"
#include <QRandomGenerator>
#include <QtTest>

namespace T = SoapTestBinding;

namespace {

// Baseline answer that other tests cut, corrupt and measure. It has a nested list, a date, a
// decimal, an `é` and a nil second driver, and no href, which the budget test relies on.
// bothParsersAgree() cuts off the declaration at the first `?>`, so the text must keep one.
const QByteArray kValid =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><BuscarMotoristasResponse xmlns=\"http://tempuri.org/teste/\">"
    "<BuscarMotoristasResult><CodigoMensagem>200</CodigoMensagem><Mensagem>ok</Mensagem><Objeto><Motorista><Codigo>1</Codigo>"
    "<Nome>Zé</Nome><ListaContatos><MotoristaContato><Nome>a</Nome></MotoristaContato></ListaContatos><Nascimento>"
    "2020-01-01T00:00:00Z</Nascimento><Salario>10.5</Salario></Motorista><Motorista i:nil=\"true\"/></Objeto>"
    "<Status>true</Status></BuscarMotoristasResult></BuscarMotoristasResponse></s:Body></s:Envelope>";

// Owns the answer read into r, so it is released when a check returns early or an exception
// unwinds the test. After a refused read it deletes null, which does nothing. Pass it by
// reference, since a copy would delete the same pointer again.
struct Result {
    T::RetornoOfArrayOfMotorista2 *r = nullptr;
    ~Result() { delete r; }
};

// Reads msg as the answer of the ITeste method at index 1 and has the object stored through
// &res.r. Exceptions pass to the caller, which decides whether a refusal was expected.
void read(const QByteArray &msg, Result &res, const soap::TReaderLimits &lim = soap::TReaderLimits())
{
    soap::TCall call{soap::InvRegistry().Find(&T::ITeste::IntfInfo), &T::ITeste::IntfInfo.Methods[1], nullptr, &res.r};
    soap::ReadResponse(msg, call, lim);
}

// The Envelope and Body add two levels: nested(2) ends four deep, and nested(300) reaches 302.
QByteArray nested(int depth)
{
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + open + close + "</s:Body></s:Envelope>";
}

const QByteArray kEnvelopeOpen = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
const QByteArray kEnvelopeClose = "</s:Body></s:Envelope>";

// An answer of `drivers` drivers that are all one shared element, whose contact list holds
// `contacts` references to one shared contact: drivers x contacts objects from a small message.
QByteArray sharedDrivers(int drivers, int contacts, const QByteArray &name = "n")
{
    // The shared elements follow `<r>` as its siblings in the Body, so the references point
    // forward. sharedDrivers(2, 3) writes two driver and three contact references, yet reads as 2
    // drivers with 6 contacts in total. `name` is shared too, so its bytes are used once per
    // driver.
    QByteArray m = kEnvelopeOpen + "<r><BuscarMotoristasResult><Objeto>";
    for (int i = 0; i < drivers; ++i)
        m += "<Motorista href=\"#m\"/>";
    m += "</Objeto></BuscarMotoristasResult></r><Motorista id=\"m\"><Nome href=\"#t\"/><ListaContatos>";
    for (int i = 0; i < contacts; ++i)
        m += "<MotoristaContato href=\"#c\"/>";
    return m + "</ListaContatos></Motorista><MotoristaContato id=\"c\"><Nome>a</Nome></MotoristaContato><t id=\"t\">" + name
        + "</t>" + kEnvelopeClose;
}

// An untyped answer whose value refers twice to the next element of a chain of `links`:
// 2^links values when each reference is read on its own.
QByteArray doublingChain(int links)
{
    QByteArray m = kEnvelopeOpen + "<n:AS_GetProviderNamesResponse xmlns:n=\"urn:U_SDM-ISDMCep\"><return href=\"#1\"/>"
                                   "</n:AS_GetProviderNamesResponse>";
    // Each link but the last holds two references to its successor; the second arg() fills both
    // `%2` markers. With links = 3, element 3 holds the text, and reading the chain in full gives
    // 1 + 2 + 4 = 7 values.
    for (int i = 1; i < links; ++i)
        m += QStringLiteral("<v id=\"%1\"><a href=\"#%2\"/><b href=\"#%2\"/></v>").arg(i).arg(i + 1).toLatin1();
    return m + QStringLiteral("<v id=\"%1\">folha</v>").arg(links).toLatin1() + kEnvelopeClose;
}

} // namespace

class tst_soap_reader_safety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { T::Register(); }

    // Shows that the baseline is accepted under the default limits; otherwise the refusals derived
    // from it would prove nothing. The nil driver still takes a slot, hence a length of 2.
    void validMessageReads()
    {
        Result res;
        read(kValid, res);
        QVERIFY(res.r);
        QCOMPARE(res.r->Objeto().Length(), 2);
        QCOMPARE(res.r->Objeto()[0]->Nome(), QStringLiteral("Zé"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("message");
        // Text the exception message must contain. An empty reason asks only for an ESOAPError,
        // whatever its wording.
        QTest::addColumn<QString>("reason");
        // Each entity after the first repeats the one before ten times: a is 10 characters, b 100,
        // c 1,000 and d 10,000, so the body would expand to 30,000. The expected reason is the
        // declaration itself, not the size.
        QTest::newRow("internal entities") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><x>&d;&d;&d;</x></s:Body></s:Envelope>")
                                           << "document type declaration";
        QTest::newRow("external entity") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><x>&x;</x></s:Body></s:Envelope>")
                                         << "document type declaration";
        QTest::newRow("external dtd") << QByteArray("<!DOCTYPE s SYSTEM \"http://evil.invalid/x.dtd\"><s/>") << "document type declaration";
        QTest::newRow("undeclared entity") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>&zz;"
                                                         "</s:Body></s:Envelope>")
                                           << "";
        QTest::newRow("too deep") << nested(300) << "nested deeper";
        QTest::newRow("truncated") << kValid.left(kValid.size() / 2) << "not well-formed";
        QTest::newRow("not xml") << QByteArray("HTTP/1.1 502 Bad Gateway") << "not well-formed";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("no envelope") << QByteArray("<html><body>erro</body></html>") << "not a SOAP envelope";
        QTest::newRow("no body") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>") << "no Body";
        QTest::newRow("empty body") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>")
                                    << "Body is empty";
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << "";
        QTest::newRow("fault without text") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                                          "<s:Fault/></s:Body></s:Envelope>")
                                            << "Malformed SOAP Fault";
        QTest::newRow("bad encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"nonsense-42\"?><a/>") << "";
        // The length is given because the data starts with a zero byte; taken as a C string it
        // would be empty and repeat the `empty` row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe<", 6) << "";
        QTest::newRow("dangling href") << QByteArray(
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><r><BuscarMotoristasResult href=\"#nada\"/></r>"
            "</s:Body></s:Envelope>")
                                       << "points at no element";
        // a refers to b and b back to a, so following the references would not end by itself. The
        // expected reason shows that the length of such a chain is bounded.
        QTest::newRow("href loop") << QByteArray(
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><r><BuscarMotoristasResult href=\"#a\"/></r>"
            "<x id=\"a\" href=\"#b\"/><y id=\"b\" href=\"#a\"/></s:Body></s:Envelope>")
                                   << "too long";
    }

    void refused()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, reason);
        Result res;
        try {
            read(message, res);
            QFAIL("no exception");
        } catch (const soap::ERemotableException &) {
            // A fault would mean that the server had answered with an error of its own. These
            // messages are malformed, the empty Fault included, so they must end as a plain
            // ESOAPError. This handler stands first so that a fault can't end up in the one below.
            QFAIL("taken for a fault");
        } catch (const soap::ESOAPError &e) {
            if (!reason.isEmpty())
                QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        }
        QVERIFY(!res.r);
    }

    void syntaxAccepted_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("name");
        // head and tail put a row's text into the Nome of a single driver, so the row tests how
        // character data is decoded.
        const QByteArray head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><r><BuscarMotoristasResult>"
                                "<Objeto><Motorista><Nome>";
        const QByteArray tail = "</Nome></Motorista></Objeto></BuscarMotoristasResult></r></s:Body></s:Envelope>";
        QTest::newRow("references") << head + "&lt;a&gt; &amp; &quot;&apos; &#233;&#x4E2D;" + tail << QStringLiteral("<a> & \"' é中");
        // Inside CDATA, markup and references are plain text, so `&amp;` stays five characters;
        // the `x` after the section joins the same value.
        QTest::newRow("cdata") << head + "<![CDATA[<b>&amp;</b>]]>x" + tail << QStringLiteral("<b>&amp;</b>x");
        QTest::newRow("comment and pi") << head + "a<!-- nota -->b<?pi x?>c" + tail << QStringLiteral("abc");
        // XML turns both CR LF and a lone CR into one LF before the text is used.
        QTest::newRow("line ends") << head + "a\r\nb\rc" + tail << QStringLiteral("a\nb\nc");
        QTest::newRow("bom and declaration") << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + head + "Zé" + tail << QStringLiteral("Zé");
        // `\xE9` is é as a single Latin-1 byte and would be malformed as UTF-8 here, so the value
        // comes out right only if the declared encoding is obeyed.
        QTest::newRow("latin-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head + "Jos\xE9" + tail << QStringLiteral("José");
        QTest::newRow("single quotes") << QByteArray("<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><r>"
                                                     "<BuscarMotoristasResult><Objeto><Motorista><Nome>q</Nome></Motorista></Objeto>"
                                                     "</BuscarMotoristasResult></r></s:Body></s:Envelope>") << QStringLiteral("q");
    }

    void syntaxAccepted()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, name);
        Result res;
        read(message, res);
        QVERIFY(res.r);
        QCOMPARE(res.r->Objeto()[0]->Nome(), name);
    }

    // Each body breaks a rule of XML or its namespaces inside an envelope that is otherwise
    // correct, so the refusal has to come from the body.
    void syntaxRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("mismatched end") << QByteArray("<a></b>");
        QTest::newRow("duplicate attribute") << QByteArray("<a x=\"1\" x=\"2\"/>");
        QTest::newRow("undeclared prefix") << QByteArray("<p:a/>");
        QTest::newRow("lt in attribute") << QByteArray("<a x=\"<\"/>");
        QTest::newRow("unquoted attribute") << QByteArray("<a x=1/>");
        QTest::newRow("control character") << QByteArray("<a>\x01</a>");
        QTest::newRow("bad char reference") << QByteArray("<a>&#0;</a>");
        // XML predefines only lt, gt, amp, apos and quot; `nbsp` belongs to HTML and would need a
        // declaration.
        QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>");
        QTest::newRow("cdata end in text") << QByteArray("<a>]]></a>");
        // The comment swallows the closing tags as well, envelope included, up to the end of the
        // message.
        QTest::newRow("unterminated comment") << QByteArray("<a><!-- x</a>");
        QTest::newRow("declaration inside") << QByteArray("<a><!ELEMENT a ANY></a>");
    }

    void syntaxRefused()
    {
        QFETCH(QByteArray, body);
        Result res;
        const QByteArray msg = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body + "</s:Body></s:Envelope>";
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, read(msg, res));
        QVERIFY(!res.r);
    }

    void sizeLimit()
    {
        Result res;
        soap::TReaderLimits lim;
        // The limit is inclusive: a message of exactly MaxBytes is read, one byte more is refused.
        // The same res can serve both reads because the refused one leaves r null.
        lim.MaxBytes = kValid.size() - 1;
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, read(kValid, res, lim));
        lim.MaxBytes = kValid.size();
        read(kValid, res, lim);
        QVERIFY(res.r);
    }

    void depthLimitIsConfigurable()
    {
        Result res;
        soap::TReaderLimits lim;
        // kValid has Motorista on level 6, below Envelope, Body, BuscarMotoristasResponse,
        // BuscarMotoristasResult and Objeto, and goes down to level 9, so 5 is too small.
        lim.MaxDepth = 5;
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, read(kValid, res, lim));
    }

    void sharedReferencesCountAgainstTheBudget_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<qint64>("maxValues");
        QTest::addColumn<qint64>("maxValueBytes");
        QTest::addColumn<QString>("reason");
        const qint64 bytes = soap::TReaderLimits().MaxValueBytes;
        // 300 drivers with 300 contacts each make 90,000 contacts, far over 20,000, while the byte
        // limit stays at its default.
        QTest::newRow("objects multiplied") << sharedDrivers(300, 300) << qint64(20000) << bytes << "more than 20000 values";
        // 300 drivers each take the 100,000-byte name: 30,000,000 bytes against 16,000,000. One
        // contact per driver keeps the number of values well under 1,000,000, so the byte limit is
        // the one to trip.
        QTest::newRow("text multiplied") << sharedDrivers(300, 1, QByteArray(100000, 'x')) << qint64(1000000) << qint64(16000000)
                                         << "more than 16000000 bytes";
        // 5,000 contacts, or 10,000 values with their names, fit into 20,000: sharing as such
        // isn't refused.
        QTest::newRow("within the budget") << sharedDrivers(50, 100) << qint64(20000) << bytes << "";
        // A message may always build one value per element and its own text, whatever the limits.
        QTest::newRow("unshared, tiny limits") << kValid << qint64(1) << qint64(1) << "";
    }

    void sharedReferencesCountAgainstTheBudget()
    {
        QFETCH(QByteArray, message);
        QFETCH(qint64, maxValues);
        QFETCH(qint64, maxValueBytes);
        QFETCH(QString, reason);
        soap::TReaderLimits lim;
        lim.MaxValues = maxValues;
        lim.MaxValueBytes = maxValueBytes;
        Result res;
        // Unlike in refused(), an empty reason means here that the message must be read.
        if (reason.isEmpty()) {
            read(message, res, lim);
            QVERIFY(res.r);
            return;
        }
        try {
            read(message, res, lim);
            QFAIL("no exception");
        } catch (const soap::ESOAPError &e) {
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        }
        QVERIFY(!res.r);
    }

    void sharedUntypedValue_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("reason");
        // 2^16 values: read at once, the shared element read once.
        QTest::newRow("within the budget") << 16 << "";
        // 2^30 values from 1.5 KB: refused as soon as the count passes the budget.
        QTest::newRow("past the budget") << 30 << "more than 1000000 values";
    }

    void sharedUntypedValue()
    {
        // ReadResponse() is called below without limits, so the 1000000 in the expected reason
        // comes from the defaults.
        QFETCH(int, links);
        QFETCH(QString, reason);
        const soap::TIntfInfo &cep = WS_CEP::ISDMCep::IntfInfo;
        int op = 0;
        // The operation is found by name, so its position may change. The loop stops only at a
        // match: the name must stay in the table.
        while (qstrcmp(cep.Methods[op].Name, "AS_GetProviderNames") != 0)
            ++op;
        const QByteArray message = doublingChain(links);
        QVariant result;
        soap::TCall call{soap::InvRegistry().Find(&cep), &cep.Methods[op], nullptr, &result};
        if (!reason.isEmpty()) {
            try {
                soap::ReadResponse(message, call);
                QFAIL("no exception");
            } catch (const soap::ESOAPError &e) {
                QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
            }
            return;
        }
        soap::ReadResponse(message, call);
        QVariant v = result;
        // Follows the second reference at each link, 15 steps for 16 links, down to the text;
        // walking the whole tree would visit 65,535 values. The size check has to precede pair[1].
        for (int link = 1; link < links; ++link) {
            const QVariantList pair = v.toList();
            QCOMPARE(pair.size(), 2);
            v = pair[1];
        }
        QCOMPARE(v.toString(), QStringLiteral("folha"));
    }

    void mutatedMessages()
    {
        // Every truncation and a few thousand random corruptions of a valid answer either read
        // or fail with ESOAPError.
        int ok = 0, refused = 0;
        // Cuts grow in steps of 3 from the empty message and stop short of the whole one. Another
        // exception type isn't caught here and fails the test.
        for (int cut = 0; cut < kValid.size(); cut += 3) {
            Result res;
            try { read(kValid.left(cut), res); ++ok; } catch (const soap::ESOAPError &) { ++refused; }
        }
        // A fixed seed repeats the same corruptions on each run, so a failure can be reproduced.
        QRandomGenerator rng(1234);
        // Mostly characters with a meaning in XML, plus a control character and `\xc3`, which
        // starts a two-byte UTF-8 sequence and is malformed when no continuation byte follows.
        const char alphabet[] = "<>/&;\"'=:# \x01\xc3xyz0-9";
        for (int round = 0; round < 3000; ++round) {
            QByteArray m = kValid;
            const int edits = 1 + int(rng.bounded(4));
            // sizeof counts the terminating zero and bounded() excludes its upper bound, so the
            // minus 1 keeps the pick within the characters written in the alphabet.
            for (int k = 0; k < edits; ++k)
                m[int(rng.bounded(m.size()))] = alphabet[rng.bounded(int(sizeof alphabet) - 1)];
            Result res;
            try { read(m, res); ++ok; } catch (const soap::ESOAPError &) { ++refused; }
        }
        QVERIFY(refused > 0);
        // The 3,000 rounds alone don't exceed 3,000, so the truncations must have been counted
        // too.
        QVERIFY(ok + refused > 3000);
    }

    void bothParsersAgree()
    {
        // UTF-8 messages take the message parser, others Qt's general one: on ASCII messages
        // declared as Latin-1 both must reach the same verdict and the same values.
        auto outcome = [](const QByteArray &msg) {
            Result res;
            try {
                read(msg, res);
            } catch (const soap::ESOAPError &) {
                // A refusal is compared by its verdict alone, so the two parsers are free to word
                // their messages differently.
                return QByteArray("refused");
            }
            soap::TCall call{soap::InvRegistry().Find(&T::ITeste::IntfInfo), &T::ITeste::IntfInfo.Methods[1], nullptr, &res.r};
            // Writing the object back turns it into bytes, so one comparison covers the values
            // that were read.
            return soap::WriteResponse(call);
        };
        // Drops the declaration, so that each variant can get its own, and replaces `é`. ASCII has
        // the same bytes in UTF-8 and Latin-1; a byte above 0x7F would decode differently and make
        // the parsers disagree over encoding instead of syntax. The alphabet below is pure ASCII
        // for the same reason.
        const QByteArray body = kValid.mid(kValid.indexOf("?>") + 2).replace("Zé", "Ze");
        QRandomGenerator rng(99);
        const char alphabet[] = "<>/&;\"'=:# xyz0";
        int compared = 0;
        for (int round = 0; round < 1500; ++round) {
            QByteArray m = body;
            // Round 0 compares the intact message, so the comparison isn't limited to corrupted
            // ones.
            if (round) {
                const int edits = 1 + int(rng.bounded(3));
                for (int k = 0; k < edits; ++k)
                    m[int(rng.bounded(m.size()))] = alphabet[rng.bounded(int(sizeof alphabet) - 1)];
            }
            const QByteArray fast = outcome("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + m);
            const QByteArray general = outcome("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + m);
            QVERIFY2(fast == general, m.constData());
            ++compared;
        }
        QCOMPARE(compared, 1500);
    }
};

QTEST_GUILESS_MAIN(tst_soap_reader_safety)
#include "tst_soap_reader_safety.moc"
