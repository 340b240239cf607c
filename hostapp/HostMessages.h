#pragma once
// The host's messages in the user's language. Standard error keeps the English text (cron mails,
// scripts and support read it); a message box speaks the language the host was started with.
#include <QString>

// `message` as the host (or the demo database's checks) words it in English, in `language`
// (1 Portuguese, 2 Spanish, 3 English). A text the table does not know (the database's own
// words, say) comes back as it is; the values in a message (files, users, codes) never change.
QString HostMessageIn(const QString &message, int language);
