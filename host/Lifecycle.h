#pragma once
// Start-up and tear-down of the module, and the opening of a report form.
#include <QDateTime>
#include <QWidget>
#include <functional>

// Creates the module's singletons (hidden, owned by the module's application object) and sets
// the short date format. Runs once; the library constructor calls it when a QApplication
// exists, tests call it themselves.
void ModuleStartup();
bool ModuleStarted();

// Releases the singletons in order; a second call finds nothing to release.
void ModuleShutdown();

// Opens a report form: modal only when the database server's clock is within three hours of
// the local one (the form is destroyed before returning, shown or not); modeless shows it
// and returns at once. `localClock` is read after the server's clock.
void OpenReportForm(QWidget *form, bool modal,
                    const std::function<QDateTime()> &localClock = &QDateTime::currentDateTime);

// How the module's report form is made; empty until the report screen is part of the module.
using ReportFormFactory = std::function<void(bool modal)>;
void SetReportFormFactory(ReportFormFactory factory);
ReportFormFactory ReportFormFactoryFunction();

// Hand-over of the host's database session.
struct VelmoraHostHandle;
void SyncSession(VelmoraHostHandle *handle);
