#pragma once
// The module's data module: the database component every query names through the alias
// "Data_Base", the language dispatcher the screens follow, and the control-text localizer.
#include "platform/db/Database.h"
#include "platform/i18n/LangDispatcher.h"
#include "ControlLocalizer.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QSize>

// A grid style of the style repository (kept as data; no screen of the module uses them).
struct TcxStyle {
    QString name;
    QColor color;
    QColor textColor;     // invalid when not set
    QString fontName;     // empty when not set
    int fontSize = 0;
    bool bold = false;
};

struct TcxStyleSheet {
    QString name;
    QString caption;
    QList<QPair<QString, QString>> map;   // element -> style name
};

struct TcxImageList {
    QSize imageSize;
    QList<QImage> images;
};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    TsiLangDispatcher *siLangDispatcher_Main;
    TDatabase *Database1;
    TcxImageList imageListVeiculos{QSize(256, 150), {}};
    TcxImageList ImageListCheckListVeiculos{QSize(256, 150), {}};
    TcxImageList ImageListPneus{QSize(48, 70), {}};
    TcxLocalizer *cxLocalizer;
    QList<TcxStyle> Main_StyleRepository;
    QList<TcxStyleSheet> StyleSheets;

    void Database1AfterConnect(TDatabase *Sender);
    void DataModuleCreate(QObject *Sender);
    void SetEmpresa(double codigo_empresa);

    // Design-time parameter list of Database1 with the configured server and user.
    static QStringList DesignParams(const QString &server, const QString &user, const QString &password);

private:
    QString m_rolePassword;
};

extern TDataModule_Library *DataModule_Library;
