#pragma once
// --per-agent DIR: one statement per agent of the run, each what a run filtered on that agent
// prints, laid out from the one run's rows, and the set's index, written last. The files join
// the run's other outputs: scratch files until the whole run has succeeded, index last.
#include "batch/Outputs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TF_RComissoesFaturamentoLiquidacao;

class PerAgentStatements {
public:
    PerAgentStatements(const QString &folder, const QDate &from, const QDate &to);
    // Why the folder cannot take the statements (missing, not a folder, not writable); empty
    // when it can. Nothing in it is touched.
    static QString FolderProblem(const QString &folder);

    // The statement file of an agent: the period and the code, nothing of the agent's name.
    QString FileName(qint64 agent) const;
    QString IndexName() const;

    // Adds every agent's statement and the index to `outputs` and writes them to their scratch
    // files (the form's run prepared with PreparaPorAgente). Raises Exception naming the file at
    // fault.
    void Write(TF_RComissoesFaturamentoLiquidacao &form, BatchOutputs &outputs,
               const std::function<void(const QString &)> &progress);
    // What the run says of the folder besides its own files (earlier statements it leaves).
    const QStringList &Notes() const { return m_notes; }

private:
    QString m_folder;
    QDate m_from, m_to;
    QStringList m_notes;
};
