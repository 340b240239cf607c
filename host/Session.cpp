#include "Lifecycle.h"

#include "data/DataModule.h"
#include "data/Utilities.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FormatSettings.h"

namespace {
// Until the error dialog is part of the module, escaped exceptions are shown as they are.
void showException(QObject *, const Exception &e) { MessageDlg(e.Message(), TMsgDlgType::Error, mbOK); }
}

void SyncSession(VelmoraHostHandle *handle)
{
    Application()->Owner();
    Application()->SetOnException(&showException);

    TDatabase *db = DataModule_Library->Database1;
    db->CloseDataSets();
    db->Close();
    db->SetHandle(handle);
    const QString params = LeParametrosSessao();
    db->Close();                 // the parameter list may change only while detached
    db->SetParamsText(params);
    db->SetHandle(handle);

    DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(
        FormatSettings::StrToIntDef(db->ParamValue(QStringLiteral("LANGUAGE")), 1));
}
