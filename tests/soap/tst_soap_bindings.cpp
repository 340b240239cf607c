// What the module's start-up registers with the SOAP runtime, and in which order.
#include "SoapTestUtil.h"
#include "WSIntegracaoRavex.h"
#include "WSIntegracaoSafeTrace.h"
#include "WS_CEP.h"
#include "services/Registration.h"
#include <QtTest>

namespace R = WSIntegracaoRavex;

namespace {

// Read from the binding's own setting, so the expectations follow the namespace this build was set
// up with.
QString tns() { return QString::fromLatin1(R::Setting_RAVEX_NAMESPACE); }

// Inherited members are included: an element class without members of its own still yields the
// names of the class it derives from, in the same order.
QStringList memberNames(const soap::TTypeInfo *t)
{
    QStringList out;
    for (const auto *m : soap::AllMembers(t))
        out << QLatin1String(m->Name);
    return out;
}

// The match is exact in case, and a name that is not found gives null, which the caller has to
// check before reading the entry.
const soap::TMemberInfo *member(const soap::TTypeInfo *t, const char *name)
{
    for (const auto *m : soap::AllMembers(t))
        if (qstrcmp(m->Name, name) == 0)
            return m;
    return nullptr;
}

// Keeps registration order, which the callers compare. Entries of kind ExternalPropName annotate a
// member instead of declaring a type, so they are left out. The pointers refer to the registry's
// own entries: use them before anything more is registered.
QList<const soap::TXSRegistration *> typesIn(const QString &ns)
{
    QList<const soap::TXSRegistration *> out;
    for (const auto &r : soap::RemClassRegistry().Entries())
        if (r.Kind != soap::XSRegistrationKind::ExternalPropName && r.Namespace == ns)
            out << &r;
    return out;
}

} // namespace

// Every test reads the same process-wide registries, and Qt Test runs the slots in the order they
// are declared. The first one expects counts untouched since start-up, so a test that registers
// something has to undo it and must not be placed ahead of it.
class tst_soap_bindings : public QObject {
    Q_OBJECT
private slots:
    void registeredAtLoad()
    {
        // The start-up object ran before main().
        QVERIFY(services::BindingsRegistered());
        // A count of 1 shows that start-up initialised each of these bindings exactly once; a
        // second pass would show as 2.
        QCOMPARE(R::InitCount(), 1);
        QCOMPARE(WS_CEP::InitCount(), 1);
        QCOMPARE(WSIntegracaoSafeTrace::InitCount(), 1);
    }

    void repeatedRegistrationDoesNothing()
    {
        // Sizes before the repeat. Registering again must leave both registries as they are,
        // because the later tests count entries and compare their order.
        const int inv = soap::InvRegistry().RegistrationCount();
        const int rem = soap::RemClassRegistry().Entries().size();
        services::RegisterBindings();
        R::Register();
        WS_CEP::Register();
        QCOMPARE(soap::InvRegistry().RegistrationCount(), inv);
        QCOMPARE(soap::RemClassRegistry().Entries().size(), rem);
        // Start-up made the count 1, RegisterBindings() added nothing because the bindings were
        // already registered, and R::Register() added one.
        QCOMPARE(R::InitCount(), 2);
        // One Finalize for each explicit Register above brings the counts back to their start-up
        // value for the tests that follow.
        R::Finalize();
        WS_CEP::Finalize();
        QCOMPARE(R::InitCount(), 1);
    }

    void interfaceOrder()
    {
        QStringList names;
        for (const auto &e : soap::InvRegistry().Interfaces())
            names << QLatin1String(e.Info->Name);
        // The whole list is compared, so it fixes both the order and the set of interfaces. A
        // newly registered interface has to be entered here at the place where start-up registers
        // it.
        QCOMPARE(names, QStringList({"SiviraFullWebServiceSoap", "SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost",
                                     "LeitorCarnesWS", "ISDMCep", "ICTe", "IMDFe", "INFe", "ICargas"}));
    }

    void interfaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<QString>("actionOf");   // SOAP action of the operation named in `op`
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("document");
        QTest::addColumn<int>("methods");
        const QString st = QString::fromLatin1(WSIntegracaoSafeTrace::Setting_SAFETRACE_NAMESPACE);
        // For this port type the action is the namespace, a slash and the operation name, so
        // asking for ImportarViagem must give the namespace followed by /ImportarViagem.
        QTest::newRow("soap") << "SiviraFullWebServiceSoap" << "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}" << tns() << "utf-8" << true
                              << tns() + "/ImportarViagem" << "ImportarViagem" << true << 27;
        // The HTTP port types are flagged as having a default action, yet the action they give for
        // an operation is empty. Both facts are checked, since one does not follow from the other.
        QTest::newRow("get") << "SiviraFullWebServiceHttpGet" << "{B967EE7D-5068-8102-A688-E873E4CF59D9}" << tns() << "utf-8" << true
                             << "" << "Autenticar" << false << 11;
        QTest::newRow("post") << "SiviraFullWebServiceHttpPost" << "{6C49A10C-1583-6431-6EDC-3E776CC236E0}" << tns() << "utf-8" << true
                              << "" << "Autenticar" << false << 11;
        // Here the action joins namespace and operation with a hash sign instead of a slash, and
        // the interface is not of document style.
        QTest::newRow("cep") << "ISDMCep" << "{FBC15975-7967-BAC4-3087-4AD43087F34B}" << "urn:U_SDM-ISDMCep" << "utf-8" << true
                             << "urn:U_SDM-ISDMCep#ConsultaCep" << "ConsultaCep" << false << 9;
        // The encoding is compared with case, so it must stay in capitals here although the other
        // rows use lower case.
        QTest::newRow("trace") << "LeitorCarnesWS" << "{A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD}" << st << "UTF-8" << true
                               << "" << "xml" << true << 1;
    }

    void interfaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, guid);
        QFETCH(QString, ns);
        QFETCH(QString, encoding);
        QFETCH(bool, hasAction);
        QFETCH(QString, actionOf);
        QFETCH(QString, op);
        QFETCH(bool, document);
        QFETCH(int, methods);
        const soap::TInterfaceEntry *e = soap::InvRegistry().FindByName(name);
        QVERIFY(e);
        // Both lookups must lead to the very same entry, not merely to an equal one, so the
        // pointers are compared.
        QCOMPARE(soap::InvRegistry().FindByGUID(guid), e);
        QCOMPARE(QLatin1String(e->Info->GUID), guid);
        QCOMPARE(e->Namespace, ns);
        QCOMPARE(e->Encoding, encoding);
        QCOMPARE(e->HasDefaultSOAPAction, hasAction);
        QCOMPARE(e->SOAPAction(op), actionOf);
        QCOMPARE(e->IsDocument(), document);
        QCOMPARE(e->Info->MethodCount, methods);
        // None of these bindings registers method or parameter information.
        QVERIFY(e->Methods.isEmpty());
        QVERIFY(e->Params.isEmpty());
    }

    void operationShapes()
    {
        // The tables are indexed by position, so inserting an operation or parameter shifts these
        // numbers. Index 26 is the last of the 27 operations that interfaces() expects.
        const soap::TIntfInfo &soapI = R::SiviraFullWebServiceSoap::IntfInfo;
        const soap::TIntfInfo &getI = R::SiviraFullWebServiceHttpGet::IntfInfo;
        const soap::TIntfInfo &postI = R::SiviraFullWebServiceHttpPost::IntfInfo;
        QCOMPARE(QLatin1String(soapI.Methods[0].Name), QLatin1String("sgrImportarProgramacao"));
        QCOMPARE(QLatin1String(soapI.Methods[26].Name), QLatin1String("CancelarViagemPlanejada"));
        // GravarLog returns nothing in all three port types.
        QVERIFY(!soapI.Methods[12].Result);
        QVERIFY(!getI.Methods[3].Result);
        QVERIFY(!postI.Methods[3].Result);
        // HTTP port types take numbers, flags and dates as text.
        QCOMPARE(soapI.Methods[4].Params[3].Type, &soap::TypeInfo_int);
        QCOMPARE(soapI.Methods[4].Params[4].Type, &soap::TypeInfo_dateTime);
        QCOMPARE(getI.Methods[1].Params[3].Type, &soap::TypeInfo_string);
        QCOMPARE(getI.Methods[1].Params[4].Type, &soap::TypeInfo_string);
        QCOMPARE(soapI.Methods[16].Params[3].Type, &soap::TypeInfo_boolean);
        QCOMPARE(getI.Methods[4].Params[3].Type, &soap::TypeInfo_string);
        // Results of the HTTP port types are element classes.
        QCOMPARE(getI.Methods[2].Result, &R::Retorno::TypeInfo);
        QCOMPARE(soapI.Methods[5].Result, &R::Retorno2::TypeInfo);
        // Both port types have 11 operations according to interfaces(), so a loop over one of them
        // covers the other as well.
        for (int i = 0; i < getI.MethodCount; ++i) {
            QCOMPARE(QLatin1String(getI.Methods[i].Name), QLatin1String(postI.Methods[i].Name));
            QCOMPARE(getI.Methods[i].Result, postI.Methods[i].Result);
        }
        QCOMPARE(getI.Transport, soap::Binding::HttpGet);
        QCOMPARE(postI.Transport, soap::Binding::HttpPost);

        const soap::TIntfInfo &cep = WS_CEP::ISDMCep::IntfInfo;
        // AS_Execute returns nothing and hands data back through an InOut parameter, while the
        // first operation has a pure Out parameter. The direction has to be in the table for the
        // caller to get either value.
        QCOMPARE(QLatin1String(cep.Methods[6].Name), QLatin1String("AS_Execute"));
        QVERIFY(!cep.Methods[6].Result);
        QCOMPARE(cep.Methods[6].Params[2].Direction, soap::ParamDirection::InOut);
        QCOMPARE(cep.Methods[0].Params[4].Direction, soap::ParamDirection::Out);
        QCOMPARE(cep.Methods[8].Params[5].Type, &soap::TypeInfo_int);  // ConsultaEndereco limit
        QCOMPARE(cep.Methods[7].Result, &WS_CEP::CepStructArray::TypeInfo);
        QCOMPARE(cep.Methods[3].ParamCount, 0);
    }

    void ravexTypesInDeclarationOrder()
    {
        const auto regs = typesIn(tns());
        // Only contracts and arrays are counted. An entry of another kind would still appear in
        // names and so affect the first and last checks.
        int classes = 0, arrays = 0;
        QStringList names;
        for (const auto *r : regs) {
            names << r->InternalName;
            if (r->Type->Kind == soap::TypeKind::Contract) ++classes;
            if (r->Type->Kind == soap::TypeKind::Array) ++arrays;
        }
        QCOMPARE(classes, 35);
        QCOMPARE(arrays, 16);
        QCOMPARE(names.first(), QStringLiteral("sgrRetornaReservasClienteResult2"));
        QCOMPARE(names.last(), QStringLiteral("ArrayOfRetornoDevolucao"));
        // Element classes come after their type classes, registered under the XML name.
        QVERIFY(names.indexOf(QStringLiteral("Retorno")) == names.indexOf(QStringLiteral("Retorno2")) + 1);
        QVERIFY(names.indexOf(QStringLiteral("StatusVeiculo")) > names.indexOf(QStringLiteral("StatusVeiculo2")));
        // The type class carries a number in its internal name and the XML name as external name.
        // The element class already bears the XML name, so its external name stays empty.
        const auto *retorno2 = soap::RemClassRegistry().Registration(&R::Retorno2::TypeInfo);
        QCOMPARE(retorno2->InternalName, QStringLiteral("Retorno2"));
        QCOMPARE(retorno2->ExternalName, QStringLiteral("Retorno"));
        const auto *retorno = soap::RemClassRegistry().Registration(&R::Retorno::TypeInfo);
        QCOMPARE(retorno->InternalName, QStringLiteral("Retorno"));
        QVERIFY(retorno->ExternalName.isEmpty());
        const auto *arr2 = soap::RemClassRegistry().Registration(&R::ArrayOfAnomalia2::TypeInfo);
        QCOMPARE(arr2->XmlName(), QStringLiteral("ArrayOfAnomalia"));
        QCOMPARE(arr2->Kind, soap::XSRegistrationKind::Info);
    }

    // A later registration under a used XML name must not replace the earlier one; the lookup
    // returns both in registration order. In the dataset row the plain name comes first, the
    // reverse of the other rows.
    void sameXmlNameKeepsEveryRegistration_data()
    {
        QTest::addColumn<QString>("xmlName");
        QTest::addColumn<QStringList>("internalNames");
        QTest::newRow("dataset") << "ReturnDataset" << QStringList({"ReturnDataset", "ReturnDataset2"});
        QTest::newRow("retorno") << "Retorno" << QStringList({"Retorno2", "Retorno"});
        QTest::newRow("arrays") << "ArrayOfAnomalia" << QStringList({"ArrayOfAnomalia2", "ArrayOfAnomalia"});
        QTest::newRow("status") << "StatusVeiculo" << QStringList({"StatusVeiculo2", "StatusVeiculo"});
    }

    void sameXmlNameKeepsEveryRegistration()
    {
        QFETCH(QString, xmlName);
        QFETCH(QStringList, internalNames);
        QStringList got;
        for (const auto *r : soap::RemClassRegistry().FindByXmlName(xmlName, tns()))
            got << r->InternalName;
        QCOMPARE(got, internalNames);
    }

    void itemNameAnnotations()
    {
        auto &rem = soap::RemClassRegistry();
        QCOMPARE(rem.ItemName(&R::sgrRetornaReservasCliente::TypeInfo, "Table"), QStringLiteral("Table1"));
        QCOMPARE(rem.ItemName(&R::programacao::TypeInfo, "destinatarios"), QStringLiteral("DestinatarioProgramacao"));
        QCOMPARE(rem.ItemName(&R::Anomalia::TypeInfo, "ItensDevolvidos"), QStringLiteral("ItemAnomalia"));
        QCOMPARE(rem.ItemName(&R::RoteiroViagem::TypeInfo, "Coordenadas"), QStringLiteral("CoordenadaRoteiro"));
        QCOMPARE(rem.ItemName(&R::ViagemPlanejada::TypeInfo, "Entregas"), QStringLiteral("EntregaPlanejada"));
        QCOMPARE(rem.ItemName(&R::RetornoDevolucao::TypeInfo, "ItensDevolvidos"), QStringLiteral("ItemDevolucao"));
        // An empty result means that the member has no annotation of its own.
        QVERIFY(rem.ItemName(&R::Viagem::TypeInfo, "Entregas").isEmpty());
        QVERIFY(rem.ItemName(&R::Entrega::TypeInfo, "NotasFiscais").isEmpty());
        QVERIFY(rem.ItemName(&R::NotaFiscal::TypeInfo, "Itens").isEmpty());
        // Counts the annotations whose owning class lies in this namespace. The total equals the
        // six names checked above, so an additional annotation fails here even if nobody wrote a
        // check for it. The owner may be unregistered, hence the test before its namespace is
        // read.
        int props = 0;
        for (const auto &r : rem.Entries())
            if (r.Kind == soap::XSRegistrationKind::ExternalPropName && soap::RemClassRegistry().Registration(r.Type)
                && soap::RemClassRegistry().Registration(r.Type)->Namespace == tns())
                ++props;
        QCOMPARE(props, 6);
    }

    void memberTables_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("memberName");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("type");
        // The flags are raw bits, and the row names say what they mark: 1 for optional, 4 for
        // nillable, 128 for an element reference, 0 for plain required.
        QTest::newRow("required nillable int") << "Viagem" << "IdCliente" << 4 << "int";
        QTest::newRow("optional text") << "Viagem" << "Produto" << 1 << "string";
        QTest::newRow("required nillable decimal") << "Viagem" << "Peso" << 4 << "decimal";
        QTest::newRow("required boolean") << "Viagem" << "PossuiOrdemEspecial" << 0 << "boolean";
        QTest::newRow("optional array") << "Viagem" << "Entregas" << 1 << "ArrayOfEntrega";
        QTest::newRow("element reference") << "ReturnDataset" << "schema" << 128 << "schema";
        QTest::newRow("byte") << "Item" << "Sequencia" << 0 << "unsignedByte";
        QTest::newRow("short") << "Entrega" << "Sequencia" << 0 << "short";
        QTest::newRow("short nf") << "NotaFiscal" << "Sequencia" << 0 << "short";
        QTest::newRow("Orderm") << "CoordenadaRoteiro" << "Orderm" << 0 << "int";
        QTest::newRow("CubagemDevolida") << "ItemDevolucao" << "CubagemDevolida" << 4 << "decimal";
        QTest::newRow("cep required") << "CepStruct" << "bairro" << 0 << "string";
    }

    void memberTables()
    {
        QFETCH(QString, cls);
        QFETCH(QString, memberName);
        QFETCH(int, flags);
        QFETCH(QString, type);
        // The postal code structure is registered under another namespace than the rest, so the
        // lookup has to follow the class; with the wrong namespace the row would not find its
        // type.
        const soap::TTypeInfo *t = cls == QLatin1String("CepStruct")
            ? soap::RemClassRegistry().URIToClass(cls, QStringLiteral("urn:ActionWebService"))
            : soap::RemClassRegistry().URIToClass(cls, tns());
        QVERIFY(t);
        // The temporary byte array lives until the end of this statement, which is long enough
        // because the name is only read during the search.
        const soap::TMemberInfo *m = member(t, memberName.toLatin1().constData());
        QVERIFY(m);
        QCOMPARE(int(m->Flags), flags);
        QCOMPARE(QLatin1String(m->Type->Name), type);
        // Only an optional member needs a record of whether it was assigned. Entregas with flag 1
        // must have one; IdCliente with flag 4 must have none, since nil already expresses its
        // missing value.
        QCOMPARE(m->Specified != nullptr, bool(flags & soap::mfOptional));
    }

    void wireNames()
    {
        // The numbering has a gap: 4 and 6 exist, 5 does not. Adding a 5 to make the row look
        // regular would break the match with the wire.
        const QStringList table1 = memberNames(&R::Table1::TypeInfo);
        QVERIFY(table1.contains(QStringLiteral("NRCONTROLEPROGRAMACAO4")));
        QVERIFY(!table1.contains(QStringLiteral("NRCONTROLEPROGRAMACAO5")));
        QVERIFY(table1.contains(QStringLiteral("NRCONTROLEPROGRAMACAO6")));
        QCOMPARE(memberNames(&R::Viagem::TypeInfo).size(), 32);
        QCOMPARE(memberNames(&R::Viagem::TypeInfo).last(), QStringLiteral("InicioPreFrio"));
        QCOMPARE(memberNames(&WS_CEP::CepStruct::TypeInfo),
                 QStringList({"cod_munic", "cep", "endereco", "uf", "nome_munic", "bairro"}));
        // Element classes add no members of their own.
        QCOMPARE(R::Retorno::TypeInfo.MemberCount, 0);
        // MemberCount covers the class's own members and AllMembers the inherited ones too, so a
        // count of 0 goes together with a full list.
        QCOMPARE(memberNames(&R::Retorno::TypeInfo), memberNames(&R::Retorno2::TypeInfo));
    }

    void postalCodeTypes()
    {
        QString ns, name;
        QVERIFY(soap::RemClassRegistry().ClassToURI(&WS_CEP::CepStruct::TypeInfo, ns, name));
        QCOMPARE(ns, QStringLiteral("urn:ActionWebService"));
        QCOMPARE(name, QStringLiteral("CepStruct"));
        // The types live in a different namespace from the interface, which interfaces_data()
        // expects under urn:U_SDM-ISDMCep.
        const auto regs = typesIn(QStringLiteral("urn:ActionWebService"));
        QCOMPARE(regs.size(), 2);
        QCOMPARE(regs[0]->InternalName, QStringLiteral("CepStruct"));
        QVERIFY(regs[0]->ExternalName.isEmpty());
        QCOMPARE(regs[1]->InternalName, QStringLiteral("CepStructArray"));
    }

    void proxiesOnlyForRegisteredInterfaces()
    {
        // The .invalid domain never resolves, so this also shows that building a proxy does not
        // depend on reaching its host.
        auto p = soap::GetProxy<R::SiviraFullWebServiceSoap>(QStringLiteral("http://h.invalid/"));
        QVERIFY(p->Rio());
        QCOMPARE(p->Rio()->Endpoint().URL, QStringLiteral("http://h.invalid/"));
        // No endpoint, no call.
        auto q = soap::GetProxy<WS_CEP::ISDMCep>();
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, q->AS_GetProviderNames());
    }
};

QTEST_GUILESS_MAIN(tst_soap_bindings)
#include "tst_soap_bindings.moc"
