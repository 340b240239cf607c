// Ownership of contract members: what a contract releases, in which order, and that a
// failed read leaves nothing behind.
#include "SoapTestUtil.h"
#include "SoapTestBinding.h"
#include <QtTest>

using namespace soaptest;
namespace T = SoapTestBinding;

namespace {
// Addresses in the order observe() receives them. They serve only as identities: an address in
// g_destroyed belongs to an object that is gone, so compare it and don't dereference it.
std::vector<const soap::TRemotable *> g_created;
std::vector<const soap::TRemotable *> g_destroyed;

void observe(const soap::TRemotable *o, bool created)
{
    (created ? g_created : g_destroyed).push_back(o);
}

// Indices, in destruction order, of the objects of `expected`.
QList<int> order(const std::vector<const soap::TRemotable *> &expected)
{
    // With `expected` {a, b} and a destruction order of b, x, a the result is {1, -1, 0}. An
    // unexpected object shows up as -1 and lengthens the list, so comparing the whole list catches
    // extra and missing releases alike.
    QList<int> out;
    for (const auto *d : g_destroyed) {
        const auto it = std::find(expected.begin(), expected.end(), d);
        out << (it == expected.end() ? -1 : int(it - expected.begin()));
    }
    return out;
}
} // namespace

class tst_soap_ownership : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        T::Register();
        soap::TRemotable::SetLifetimeObserver(&observe);
    }
    void cleanupTestCase() { soap::TRemotable::SetLifetimeObserver(nullptr); }
    // Qt Test calls this before each test function and each data row, so the counts below start
    // from zero.
    void init()
    {
        g_created.clear();
        g_destroyed.clear();
    }

    // The arguments of order() spell out the required sequence, so the result must count up from 0
    // to 9. If sal were released before nasc, it would contain 8 before 7.
    void destructorOrder()
    {
        auto *m = new T::Motorista6;
        auto *db = new T::DadosBancarios2;
        auto *end = new T::Endereco2;
        auto *tr = new T::Transportador2;
        auto *c1 = new T::MotoristaContato2, *c2 = new T::MotoristaContato2, *c3 = new T::MotoristaContato2;
        auto *b1 = new T::DadosBancarios2;
        auto *nasc = new soap::TXSDateTime;
        auto *sal = new soap::TXSDecimal;
        // Assigned out of member order on purpose: the order of release follows the members.
        m->SetTransportador(tr);
        m->SetSalario(sal);
        m->SetListaDadosBancarios(T::ArrayOfDadosBancarios{b1});
        m->SetEndereco(end);
        m->SetNascimento(nasc);
        m->SetDadosBancarios(db);
        m->SetListaContatos(T::ArrayOfMotoristaContato{c1, c2, c3});
        delete m;
        // Arrays first, element by element; then ListaContatos' and ListaDadosBancarios' owners'
        // object members in member order; the contract itself last.
        QCOMPARE(order({c1, c2, c3, b1, db, end, tr, nasc, sal, m}), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }

    void nothingAssignedReleasesOnlyTheContract()
    {
        auto *m = new T::Motorista6;
        delete m;
        QCOMPARE(g_destroyed.size(), size_t(1));
        QCOMPARE(g_destroyed[0], static_cast<const soap::TRemotable *>(m));
    }

    void slotsClearedBeforeRelease()
    {
        // An element sees its slot already empty while it is being released.
        T::ArrayOfMotoristaContato list{new T::MotoristaContato2, new T::MotoristaContato2};
        // Without this second handle the slots couldn't be inspected once m is gone. Length()
        // stays 2 after the release; what changes is the content, as both slots read null instead
        // of pointing at deleted contacts. The third destruction is m itself.
        T::ArrayOfMotoristaContato view = list;  // shares the array
        auto *m = new T::Motorista6;
        m->SetListaContatos(list);
        delete m;
        QCOMPARE(view.Length(), 2);
        QVERIFY(!view[0]);
        QVERIFY(!view[1]);
        QCOMPARE(g_destroyed.size(), size_t(3));
    }

    void replacingAnObjectReleasesThePrevious()
    {
        T::Motorista6 m;
        auto *a = new T::Endereco2;
        auto *b = new T::Endereco2;
        m.SetEndereco(a);
        // If the setter released its old value without comparing, `a` would be deleted here while
        // m still held it.
        m.SetEndereco(a);  // the same object again: kept
        QCOMPARE(g_destroyed.size(), size_t(0));
        m.SetEndereco(b);
        QCOMPARE(g_destroyed.size(), size_t(1));
        QCOMPARE(g_destroyed[0], static_cast<const soap::TRemotable *>(a));
        QCOMPARE(m.Endereco(), b);
    }

    void failedReadLeavesNothing_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // The faulty value comes last, after a nested object, a two-element list and Endereco, so
        // there is something to release when `x` fails as an int.
        QTest::newRow("bad number deep") << QByteArray(
            "<m xmlns=\"urn:x\"><DadosBancarios><Agencia>1</Agencia></DadosBancarios><ListaContatos><MotoristaContato><Nome>a</Nome>"
            "</MotoristaContato><MotoristaContato/></ListaContatos><Endereco/><Codigos><int>1</int><int>x</int></Codigos></m>");
        QTest::newRow("bad date") << QByteArray("<m><Endereco/><Nascimento>31/12/2020</Nascimento></m>");
        QTest::newRow("bad decimal") << QByteArray("<m><Salario>1.2.3</Salario></m>");
        QTest::newRow("bad enum") << QByteArray("<m><ListaDadosBancarios><DadosBancarios><TipoConta>Cheque</TipoConta>"
                                                "</DadosBancarios></ListaDadosBancarios></m>");
        QTest::newRow("truncated") << QByteArray("<m><Endereco><Logradouro>Rua</Logradouro></Endereco><Transportador>");
    }

    void failedReadLeavesNothing()
    {
        QFETCH(QByteArray, xml);
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, ReadObj<T::Motorista6>(xml));
        QCOMPARE(g_destroyed.size(), g_created.size());
    }

    void failedResponseReleasesTheResult()
    {
        const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&T::ITeste::IntfInfo);
        T::RetornoOfArrayOfMotorista2 *r = nullptr;
        soap::TCall call{e, &T::ITeste::IntfInfo.Methods[1], nullptr, &r};
        // The first Motorista is complete when `um` fails as the Codigo of the second, so a partly
        // filled array has to be released. r must stay null, otherwise the caller would hold a
        // pointer to a destroyed result.
        const QByteArray bad = "<Envelope><Body><BuscarMotoristasResponse><BuscarMotoristasResult><Objeto><Motorista><Codigo>1</Codigo>"
                               "</Motorista><Motorista><Codigo>um</Codigo></Motorista></Objeto></BuscarMotoristasResult>"
                               "</BuscarMotoristasResponse></Body></Envelope>";
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, soap::ReadResponse(bad, call));
        QVERIFY(!r);
        QCOMPARE(g_destroyed.size(), g_created.size());
    }

    void ownedArrayResultReleasesItems()
    {
        {
            // The null item counts towards Length() but causes no destruction: three slots, two
            // releases. Braced initialisers are evaluated left to right, so g_created holds the
            // items in index order.
            soap::TOwnedArray<T::ArrayOfMotorista> owned(T::ArrayOfMotorista{new T::Motorista6, nullptr, new T::Motorista6});
            QCOMPARE(owned.Length(), 3);
        }
        QCOMPARE(g_destroyed.size(), size_t(2));
        QCOMPARE(g_destroyed[0], g_created[0]);  // index order
        QCOMPARE(g_destroyed[1], g_created[1]);
        g_destroyed.clear();
        g_created.clear();
        T::ArrayOfMotorista kept;
        {
            soap::TOwnedArray<T::ArrayOfMotorista> owned(T::ArrayOfMotorista{new T::Motorista6});
            // After Release() the wrapper's destructor leaves the item alone, and the duty to free
            // it passes to the holder of `kept`, met here by FreeOwnedItems().
            kept = owned.Release();
        }
        QCOMPARE(g_destroyed.size(), size_t(0));
        soap::FreeOwnedItems(kept);
        QCOMPARE(g_destroyed.size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(tst_soap_ownership)
#include "tst_soap_ownership.moc"
