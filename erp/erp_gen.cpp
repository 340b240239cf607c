// Creates an emulated ERP database file with demo data: velmora-erp-gen FILE [SCALE]
#include "NordaErp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);   // the logos are drawn with fonts
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-erp-gen FILE [SCALE]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
    QFile::remove(path);
    QElapsedTimer t;
    t.start();
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        if (!db.open()) throw std::runtime_error("cannot open the database file");
        NordaErp::CreateSchema(db, qEnvironmentVariable("VELMORA_ROLE_PASSWORD"));
        const auto st = NordaErp::GenerateDemo(db, scale);
        std::printf("scale %d: %lld orders, %lld invoice items, %lld ledger entries in %.2f s\n", scale,
                    st.orders, st.invoiceItems, st.ledgerEntries, t.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-erp-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
