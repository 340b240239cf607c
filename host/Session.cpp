#include "Lifecycle.h"

#include "data/DataModule.h"
#include "data/U_Erro.h"
#include "data/Utilities.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/RunScope.h"

namespace {
// The error dialog lives from start-up to LibExit, which takes the handler away first.
void translate(QObject *sender, const Exception &e)
{
    if (F_Erro) F_Erro->Translate(sender, e);
    else MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
}
}

void SyncSession(VelmoraHostHandle *handle)
{
    Application()->Owner();
    Application()->SetOnException(&translate);

    TDatabase *db = DataModule_Library->Database1;
    db->CloseDataSets();
    db->Close();
    db->SetHandle(handle);
    const QString params = LeParametrosSessao();
    db->Close();                 // the parameter list may change only while detached
    db->SetParamsText(params);
    db->SetHandle(handle);
    TRunScope::SweepLeftovers(*db);

    DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(
        FormatSettings::StrToIntDef(db->ParamValue(QStringLiteral("LANGUAGE")), 1));
}
