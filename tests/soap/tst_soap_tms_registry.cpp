// The transport-management bindings as the registries hold them: counts per unit, chosen
// contracts member by member, shared declarations identical in every unit that declares them.
#include "WSCTe.h"
#include "services/Registration.h"
#include "services/RegistryListing.h"
#include <QRegularExpression>
#include <QtTest>

namespace {

// One row of the expected-contract table, held as plain text pointers. Unit and Class are the
// lookup key for classOf, Xml and Key are the expected name and shortened namespace, and Members
// is the whole expected shape as one string with its parts separated by "; ".
struct ChosenContract {
    const char *Unit;
    const char *Class;
    const char *Xml;
    const char *Key;
    const char *Members;
};

const ChosenContract kChosen[] = {
#include "TransportContracts.inc"
};

// Units that the cross-unit tests look at. Units outside this list are skipped there, though
// counts and registrationOrder still cover them.
const QStringList kTransportUnits = {"WSCTe", "WSMDFe", "WSNFe", "WSCargas"};

// Namespace URI -> the key the service tables use ("Embarcador.CTe", "Serialization.Arrays").
QString keyOf(const QString &uri)
{
    const QString dc = QString::fromLatin1(WSCTe::Setting_TMS_DATACONTRACT);
    // The two exact matches come before the prefix test, so these namespaces get their keys
    // whether or not they begin with the data-contract prefix.
    if (uri == QString::fromLatin1(WSCTe::Setting_TMS_SERIALIZATION) + QLatin1String("Arrays"))
        return QStringLiteral("Serialization.Arrays");
    if (uri == QLatin1String(WSCTe::Setting_TMS_MESSAGE))
        return QStringLiteral("Message");
    // A namespace outside the data-contract prefix is returned whole, so an unexpected one shows
    // up in full when a comparison fails.
    if (!uri.startsWith(dc))
        return uri;
    QString name = uri.mid(dc.size());
    // The bare name has no trailing dot, so the prefix test below would not match it and the long
    // form would be returned.
    if (name == QLatin1String("Dominio.ObjetosDeValor"))
        return QStringLiteral("ObjetosDeValor");
    // 23 is the length of "Dominio.ObjetosDeValor." with its final dot.
    // "Dominio.ObjetosDeValor.Embarcador.CTe" becomes "Embarcador.CTe", while names such as
    // "SGT.WebService" or "Dominio.Enumeradores" pass through unshortened.
    if (name.startsWith(QLatin1String("Dominio.ObjetosDeValor.")))
        name = name.mid(23);
    return name;
}

// "{uri}" in a shape -> "[key]".
QString withKeys(QString shape)
{
    // The class [^}]* stops at the first closing brace, so two namespaces in one shape are matched
    // separately instead of as one long span.
    static const QRegularExpression rx(QStringLiteral("\\{([^}]*)\\}"));
    QRegularExpressionMatch m;
    // The search starts afresh after each replacement because the key usually differs in length
    // from the URI, which shifts later offsets. Each pass swaps one braced group for square
    // brackets, so the loop runs out of matches.
    while ((m = rx.match(shape)).hasMatch())
        shape.replace(m.capturedStart(), m.capturedLength(), QLatin1Char('[') + keyOf(m.captured(1)) + QLatin1Char(']'));
    return shape;
}

// Linear search by unit name. Null means that no registered unit has the name, and classOf hands
// that null on to its caller.
const services::UnitSpan *span(const QString &unit)
{
    for (const auto &s : services::RegisteredUnits())
        if (unit == QLatin1String(s.Unit))
            return &s;
    return nullptr;
}

// Looks a class up inside one unit's slice of the global class registry. Several units may declare
// the same class, so a search by name alone could return another unit's entry. Null covers both an
// unknown unit and an unknown class.
const soap::TXSRegistration *classOf(const QString &unit, const QString &cls)
{
    const services::UnitSpan *s = span(unit);
    if (!s)
        return nullptr;
    const auto &e = soap::RemClassRegistry().Entries();
    // FirstType and EndType are indexes into the registry's entries, with EndType one past the
    // last. The Kind test keeps an entry of another kind with the same internal name from being
    // returned.
    for (int i = s->FirstType; i < s->EndType; ++i)
        if (e[i].Kind == soap::XSRegistrationKind::Class && e[i].InternalName == cls)
            return &e[i];
    return nullptr;
}

} // namespace

// The slots read registries shared by the whole process and keep no state in the object, so a slot
// can be run alone or in a different order.
class tst_soap_tms_registry : public QObject {
    Q_OBJECT
private slots:
    void counts_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QList<int>>("counts");  // interfaces, operations, type, element, enums, arrays
        // The figures follow the column order given above: for WSCTe, 1 interface, 42 operations,
        // 119 type classes, 119 element classes, 62 enumerations and 49 arrays. They are exact, so
        // adding or removing a declaration in a binding means changing its row here.
        QTest::newRow("WSIntegracaoRavex") << "WSIntegracaoRavex" << QList<int>{3, 49, 31, 4, 0, 16};
        QTest::newRow("WSIntegracaoSafeTrace") << "WSIntegracaoSafeTrace" << QList<int>{1, 1, 0, 0, 0, 0};
        QTest::newRow("WS_CEP") << "WS_CEP" << QList<int>{1, 9, 1, 0, 0, 1};
        QTest::newRow("WSCTe") << "WSCTe" << QList<int>{1, 42, 119, 119, 62, 49};
        QTest::newRow("WSMDFe") << "WSMDFe" << QList<int>{1, 11, 47, 47, 32, 17};
        QTest::newRow("WSNFe") << "WSNFe" << QList<int>{1, 34, 87, 87, 50, 30};
        QTest::newRow("WSCargas") << "WSCargas" << QList<int>{1, 101, 234, 234, 91, 89};
    }

    void counts()
    {
        QFETCH(QString, unit);
        QFETCH(QList<int>, counts);
        const auto all = services::CountRegistrations();
        const auto it = std::find_if(all.begin(), all.end(), [&](const services::UnitCounts &c) { return c.Unit == unit; });
        // Must come before the comparison: QVERIFY leaves the function on failure, so the end
        // iterator is never dereferenced.
        QVERIFY(it != all.end());
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // and passing too many arguments to QCOMPARE.
        QCOMPARE((QList<int>{it->Interfaces, it->Operations, it->TypeClasses, it->ElementClasses, it->Enumerations, it->ArrayTypes}),
                 counts);
    }

    void registrationOrder()
    {
        QStringList units;
        for (const auto &s : services::RegisteredUnits())
            units << QLatin1String(s.Unit);
        // List comparison is sensitive to position, so this fails on a changed order as well as on
        // a missing or additional unit.
        QCOMPARE(units, QStringList({"WSIntegracaoRavex", "WSIntegracaoSafeTrace", "WS_CEP", "WSCTe", "WSMDFe", "WSNFe", "WSCargas"}));
    }

    void chosenContracts_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("members");
        // The row name joins unit and class, which keeps rows apart when the table holds the same
        // class for more than one unit.
        for (const ChosenContract &c : kChosen)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.Unit), QLatin1String(c.Class))))
                << QString::fromUtf8(c.Unit) << QString::fromUtf8(c.Class) << QString::fromUtf8(c.Xml) << QString::fromUtf8(c.Key)
                << QString::fromUtf8(c.Members);
    }

    void chosenContracts()
    {
        QFETCH(QString, unit);
        QFETCH(QString, cls);
        QFETCH(QString, xml);
        QFETCH(QString, key);
        QFETCH(QString, members);
        // The entry is checked from the outside in: it exists in the unit, then its XML name, then
        // its namespace key, and last its members.
        const soap::TXSRegistration *r = classOf(unit, cls);
        QVERIFY(r);
        QCOMPARE(r->XmlName(), xml);
        QCOMPARE(keyOf(r->Namespace), key);
        // Namespaces are shortened before the split so that the parts have the same form as the
        // table's text, which uses bracketed keys.
        const QStringList got = withKeys(services::ShapeText(r->Type)).split(QStringLiteral("; "));
        const QStringList want = members.split(QStringLiteral("; "));
        // The common part is compared first so that a failure points at the first differing member
        // instead of just a wrong count. With 3 parts found and 4 wanted, the first 3 are compared
        // and the size check afterwards reports the missing one.
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            QCOMPARE(got[i], want[i]);
        QCOMPARE(got.size(), want.size());
    }

    // Every type that several transport-management units declare has one shape everywhere.
    void sharedDeclarationsIdentical()
    {
        // One unit's version of a declaration. The unit name is kept so that a mismatch can say
        // which two units disagree.
        struct Seen {
            QString Unit;
            QString Shape;
        };
        QHash<QString, QList<Seen>> byName;  // "kind xml {ns}"
        const auto &e = soap::RemClassRegistry().Entries();
        for (const auto &s : services::RegisteredUnits()) {
            if (!kTransportUnits.contains(QLatin1String(s.Unit)))
                continue;
            for (int i = s.FirstType; i < s.EndType; ++i) {
                const soap::TXSRegistration &r = e[i];
                // Entries whose type has a parent are element classes, which elementsAndItemNames
                // checks, so they do not enter the shape comparison.
                if (r.Kind == soap::XSRegistrationKind::ExternalPropName || r.Type->Parent)
                    continue;
                // Name and namespace go through one two-argument call, which fills both places in
                // a single pass, so a percent sign inside the name cannot be taken for a
                // placeholder.
                const QString id = QStringLiteral("%1 %2 {%3}").arg(int(r.Type->Kind)).arg(r.XmlName(), r.Namespace);
                // value() returns an empty list for a new id without inserting it. The check runs
                // before the append, so any earlier entry from the same unit is a real duplicate
                // declaration.
                for (const Seen &o : byName.value(id))
                    QVERIFY2(o.Unit != QLatin1String(s.Unit), qPrintable(id + QStringLiteral(" twice in ") + o.Unit));
                byName[id].append({QLatin1String(s.Unit), services::ShapeText(r.Type)});
            }
        }
        int contracts = 0, enums = 0, arrays = 0;
        // Namespace of the contracts left out of the tally below. Their shapes are still compared
        // when several units declare them.
        const QString wrappers = QString::fromLatin1(WSCTe::Setting_TMS_DATACONTRACT) + QLatin1String("SGT.WebService");
        for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
            if (it->size() < 2)
                continue;
            // Comparing each version with the first is enough, since versions equal to the first
            // are equal to one another.
            for (const Seen &s : *it)
                QVERIFY2(s.Shape == it->first().Shape,
                         qPrintable(QStringLiteral("%1: %2 differs from %3").arg(it.key(), s.Unit, it->first().Unit)));
            // The id begins with the kind number, which decides the tally. A contract in the
            // wrapper namespace fails this test and matches neither of the other two, so it is
            // counted nowhere.
            if (it.key().startsWith(QString::number(int(soap::TypeKind::Contract))) && !it.key().endsWith(wrappers + QLatin1Char('}')))
                ++contracts;
            else if (it.key().startsWith(QString::number(int(soap::TypeKind::Enumeration))))
                ++enums;
            else if (it.key().startsWith(QString::number(int(soap::TypeKind::Array))))
                ++arrays;
        }
        // The exact totals keep the shape check from passing emptily: a type that is renamed or
        // moved to another namespace in one unit may stop being shared, and then its total drops.
        QCOMPARE(contracts, 105);
        QCOMPARE(enums, 68);
        QCOMPARE(arrays, 50);
    }

    // Element classes come after their type classes; every array member names its item.
    void elementsAndItemNames()
    {
        const auto &e = soap::RemClassRegistry().Entries();
        for (const auto &s : services::RegisteredUnits()) {
            if (!kTransportUnits.contains(QLatin1String(s.Unit)))
                continue;
            // Created anew for each unit, so a parent has to be registered earlier in the same
            // unit, not merely somewhere in the registry.
            QSet<const soap::TTypeInfo *> seen;
            for (int i = s.FirstType; i < s.EndType; ++i) {
                const soap::TXSRegistration &r = e[i];
                if (r.Kind != soap::XSRegistrationKind::Class)
                    continue;
                seen.insert(r.Type);
                // An element class needs its parent among the entries already passed and must have
                // no external name of its own. Its members are not examined.
                if (r.Type->Parent) {
                    QVERIFY2(seen.contains(r.Type->Parent), qPrintable(r.InternalName));
                    QVERIFY(r.ExternalName.isEmpty());
                    continue;
                }
                for (int m = 0; m < r.Type->MemberCount; ++m) {
                    const soap::TMemberInfo &mi = r.Type->Members[m];
                    if (mi.Type->Kind != soap::TypeKind::Array)
                        continue;
                    // The expected item name is the registered XML name when the item type has a
                    // registration. Otherwise the name in its type information is used.
                    const soap::TTypeInfo *item = mi.Type->Item;
                    const soap::TXSRegistration *ir = soap::RemClassRegistry().Registration(item);
                    const QString want = ir ? ir->XmlName() : QLatin1String(item->Name);
                    QCOMPARE(soap::RemClassRegistry().ItemName(r.Type, QLatin1String(mi.Name)), want);
                }
            }
        }
    }

    void interfaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("methods");
        // The last column repeats the operation count from counts_data (42, 11, 34 and 101), so a
        // new operation means changing both places.
        QTest::newRow("ICTe") << "ICTe" << "{34419398-8DEB-8BCA-3692-08ABF2F5E622}" << "BuscarCTes" << 42;
        QTest::newRow("IMDFe") << "IMDFe" << "{5C66A51F-2581-396D-29FE-2EF0CA825275}" << "BuscarMDFes" << 11;
        QTest::newRow("INFe") << "INFe" << "{962A44B6-80C1-3A54-84D7-09A893F36BCC}" << "BuscarCanhoto" << 34;
        QTest::newRow("ICargas") << "ICargas" << "{84AE44A1-D31A-3469-0250-07F89224BC94}" << "GerarEncaixeRetira" << 101;
    }

    void interfaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, guid);
        QFETCH(QString, op);
        QFETCH(int, methods);
        // Looking up by GUID and then comparing the name ties the two together, so a GUID attached
        // to the wrong interface fails here.
        const soap::TInterfaceEntry *e = soap::InvRegistry().FindByGUID(guid);
        QVERIFY(e);
        QCOMPARE(QLatin1String(e->Info->Name), name);
        const QString tns = QString::fromLatin1(WSCTe::Setting_TMS_NAMESPACE);
        QCOMPARE(e->Namespace, tns);
        QCOMPARE(e->Encoding, QStringLiteral("utf-8"));
        QVERIFY(e->IsDocument());
        QCOMPARE(e->InvokeOptions & ~unsigned(soap::ioHasDefaultSOAPAction), unsigned(soap::ioDocument));  // no other option
        // Every operation's action is built from namespace, interface and operation. For the first
        // row it is the namespace followed by "ICTe/BuscarCTes".
        QCOMPARE(e->SOAPAction(op), tns + name + QLatin1Char('/') + op);
        QCOMPARE(e->Info->MethodCount, methods);
        // One method registration per operation: "<op>Result", optional and nillable.
        QCOMPARE(e->Methods.size(), methods);
        for (int i = 0; i < methods; ++i) {
            const QString o = QLatin1String(e->Info->Methods[i].Name);
            QCOMPARE(e->ReturnName(o), o + QLatin1String("Result"));
            QCOMPARE(e->MethodInfo(o)->Flags, 5u);
            // The return value is registered like a parameter, under the name ReturnName gives, so
            // its flags and namespace are read through ParamInfo.
            const soap::TParamRegistration *res = e->ParamInfo(o, o + QLatin1String("Result"));
            QVERIFY(res);
            QCOMPARE(res->Flags, unsigned(soap::pfNillable));
            QCOMPARE(keyOf(soap::AnnotationValue(res->Annotation, QStringLiteral("Namespace"))), QStringLiteral("SGT.WebService"));
        }
    }

    void parameterInformation_data()
    {
        QTest::addColumn<QString>("intf");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("key");  // namespace annotation, empty for none
        // In rows with registered false the parameter is expected to have no entry at all, and the
        // flags and key given there are not looked at.
        QTest::newRow("enumeration") << "ICTe" << "BuscarCTes" << "tipoDocumentoRetorno" << true << 0 << "Embarcador.Enumeradores";
        QTest::newRow("contract") << "ICTe" << "BuscarCTes" << "protocolo" << true << 4 << "WebService.Carga";
        QTest::newRow("int") << "ICTe" << "BuscarCTes" << "inicio" << false << 0 << "";
        QTest::newRow("text") << "ICTe" << "BuscarCTesPorPeriodo" << "dataInicial" << true << 4 << "";
        QTest::newRow("decimal") << "ICTe" << "QuitarTituloCTe" << "valorAcrescimo" << false << 0 << "";
        QTest::newRow("stream") << "ICTe" << "EnviarArquivoXMLCTe" << "arquivo" << true << 0 << "Message";
        QTest::newRow("capitalised") << "ICTe" << "IntegrarDadosCTesAnteriores" << "Ctes" << true << 4 << "Embarcador.CTe";
        QTest::newRow("mdfe status") << "IMDFe" << "AtualizarSituacaoMDFeAquaviario" << "statusMDFe" << true << 0 << "Dominio.Enumeradores";
        QTest::newRow("mdfe date") << "IMDFe" << "AtualizarSituacaoMDFeAquaviario" << "dataEvento" << false << 0 << "";
        QTest::newRow("nfe nillable date") << "INFe" << "EnviarImagemCanhoto" << "dataEntregaNotaCliente" << true << 4 << "";
        QTest::newRow("nfe decimal") << "INFe" << "EnvioNFeColeta" << "taraContainer" << false << 0 << "";
        QTest::newRow("nfe image") << "INFe" << "EnviarStreamImagemCanhoto" << "imagem" << true << 0 << "Message";
        QTest::newRow("nfe array") << "INFe" << "EnvioNFeColeta" << "listaLacres" << true << 4 << "Serialization.Arrays";
        QTest::newRow("cargas nillable bool") << "ICargas" << "BuscarCargasPorTransportadorV2" << "naoRetornarCargasComplementares"
                                              << true << 4 << "";
        QTest::newRow("cargas bool") << "ICargas" << "InformarSeparacaoMercadoria" << "separacaoMercadoriaConfirmada" << false << 0 << "";
        QTest::newRow("cargas enum") << "ICargas" << "AverbarCarga" << "forma" << true << 0 << "Dominio.Enumeradores";
    }

    void parameterInformation()
    {
        QFETCH(QString, intf);
        QFETCH(QString, op);
        QFETCH(QString, param);
        QFETCH(bool, registered);
        QFETCH(int, flags);
        QFETCH(QString, key);
        const soap::TInterfaceEntry *e = soap::InvRegistry().FindByName(intf);
        QVERIFY(e);
        const soap::TParamRegistration *p = e->ParamInfo(op, param);
        // A missing registration is a valid outcome here, so presence itself is compared with the
        // row before the pointer is used.
        QCOMPARE(p != nullptr, registered);
        if (!p)
            return;
        QCOMPARE(int(p->Flags), flags);
        QVERIFY(p->ExternalName.isEmpty());
        const QString ns = soap::AnnotationValue(p->Annotation, QStringLiteral("Namespace"));
        // Qt treats a null and an empty string as equal, so a parameter without a namespace
        // annotation matches the rows whose key is "".
        QCOMPARE(ns.isEmpty() ? QString() : keyOf(ns), key);
    }

    void listingShowsEveryUnit()
    {
        const QStringList lines = services::ListRegistry();
        // Counts the heading lines of the unfiltered listing, one for each of the 7 units named in
        // registrationOrder.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^unit "))).size(), 7);
        const QStringList cte = services::ListRegistry(QStringLiteral("WSCTe"));
        QCOMPARE(cte.first(), QStringLiteral("unit WSCTe"));
        // contains() on a string list wants a whole line to match, so this fixes the complete
        // format: both names, the namespace, and the values in order with their accents.
        QVERIFY(cte.contains(QStringLiteral("enum TipoContaBanco = TipoContaBanco {%1Dominio.ObjetosDeValor.Embarcador.Enumeradores}: "
                                            "Nenhum, Corrente, Poupança, Salario")
                                 .arg(QLatin1String(WSCTe::Setting_TMS_DATACONTRACT))));
        // An unknown unit name gives an empty listing and does not fall back to listing
        // everything.
        QVERIFY(services::ListRegistry(QStringLiteral("nothing")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_soap_tms_registry)
#include "tst_soap_tms_registry.moc"
